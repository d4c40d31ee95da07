// The floors' one element: a green dot where the app draws its green add button, so that a
// benchmark sees each page's first frame at the same pixel.
export function Dot() {
  return (
    <div
      style={{
        position: 'absolute',
        left: 640,
        top: 4,
        width: 32,
        height: 32,
        borderRadius: '50%',
        background: '#67c78b',
      }}
    />
  );
}
