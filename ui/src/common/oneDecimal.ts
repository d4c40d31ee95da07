// Fixed one decimal with halves rounded up. Number#toFixed rounds the binary value, so
// 87 / 60 (1.45) would give "1.4"; scaling first and trimming the scaling's float noise
// gives the decimal answer.
export function oneDecimal(value: number): string {
  const tenths = Math.round(Number((value * 10).toPrecision(15)));
  return (tenths / 10).toFixed(1);
}
