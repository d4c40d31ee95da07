/**
 * Asks for the page font as soon as the stylesheet that declares it is in. Text is not drawn
 * until the font is there (font-display: block), and the web view would otherwise ask for it only
 * when the first screen's text is laid out, so the first frame waited for the font's round trip.
 * A preload link is no help: WebKitGTK fetched the font a second time for the stylesheet.
 */
export function startFontLoad(stylesheet = document.querySelector<HTMLLinkElement>('link[rel="stylesheet"]')): void {
  const load = () => {
    document.fonts.load('1em sono').catch((error: unknown) => console.error('the font cannot load:', error));
  };
  // Before the stylesheet is in, the document knows no "sono" and the call would match nothing.
  if (stylesheet && !stylesheet.sheet) stylesheet.addEventListener('load', load, { once: true });
  else load();
}
