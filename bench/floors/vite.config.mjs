// Builds a floor page for the start-up benchmark: the app's own page (index.html, entry script,
// stylesheet, font and build settings) with its app module replaced by `<floor>/app.tsx`.
// Usage (from ui/): KELVRA_FLOOR=react|router vite build --config ../bench/floors/vite.config.mjs
//   --outDir <dir>
// Nothing here imports a package by name: the floors' own imports of React and the router resolve
// from the front end's folder (`dedupe`, from `root`), so this folder needs no node_modules.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import app from '../../ui/vite.config.ts';

const here = path.dirname(fileURLToPath(import.meta.url));
const floor = process.env.KELVRA_FLOOR;
if (!['react', 'router'].includes(floor)) throw new Error('KELVRA_FLOOR must be react or router');

export default {
  ...app,
  root: path.resolve(here, '../../ui'),
  resolve: {
    ...app.resolve,
    alias: [{ find: /^\.\/app$/, replacement: path.join(here, floor, 'app.tsx') }],
    dedupe: ['react', 'react-dom', 'react-router'],
  },
  build: { ...app.build, emptyOutDir: true },
};
