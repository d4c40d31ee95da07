// Builds a floor page for the start-up benchmark: the app's own page (index.html, entry script,
// stylesheet, font and build settings) with its app module replaced by `<floor>/app.tsx`.
// Usage: KELVRA_FLOOR=react|router vite build --config bench/floors/vite.config.mjs --outDir <dir>
// (bench.sh links ./node_modules to the front end's, where these imports resolve).
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { mergeConfig } from 'vite';
import app from '../../ui/vite.config';

const here = path.dirname(fileURLToPath(import.meta.url));
const floor = process.env.KELVRA_FLOOR;
if (!['react', 'router'].includes(floor)) throw new Error('KELVRA_FLOOR must be react or router');

export default mergeConfig(app, {
  root: path.resolve(here, '../../ui'),
  resolve: { alias: [{ find: /^\.\/app$/, replacement: path.join(here, floor, 'app.tsx') }] },
  build: { emptyOutDir: true },
});
