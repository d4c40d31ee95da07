import './index.css';
import { startFontLoad } from './screens/shell/fontHeadStart';
import { startRootLoader } from './screens/shell/rootLoader';

// Start-up timeline marks, read by bench/startup.
performance.mark('kelvra:main');
// The root loader's statement goes to the host first, from this small script, so the host
// opens the database while the web view is still fetching and compiling the app, which then
// renders as soon as both are done.
startRootLoader();
// Text waits for the font: its request goes out as soon as the stylesheet is in.
startFontLoad();
import('./app').catch((error: unknown) => console.error('the page cannot start:', error));
