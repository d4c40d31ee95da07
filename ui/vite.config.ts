/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

// The entry (src/main.tsx) starts the database work and then imports the app. Listing the app's
// chunks in the HTML has the web view fetch them while it runs the entry, not after.
function preloadApp(): Plugin {
  return {
    name: 'kelvra-preload-app',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(_html, { bundle }) {
        const chunks = Object.values(bundle ?? {}).flatMap((c) => (c.type === 'chunk' ? [c] : []));
        const app = chunks.find((c) => c.isDynamicEntry && c.name === 'app');
        if (!app) throw new Error('kelvra-preload-app: no chunk for the app module');
        const entries = new Set(chunks.filter((c) => c.isEntry).map((c) => c.fileName));
        return [app.fileName, ...app.imports.filter((f) => !entries.has(f))].map((file) => ({
          tag: 'link',
          attrs: { rel: 'modulepreload', crossorigin: true, href: `/${file}` },
          injectTo: 'head' as const,
        }));
      },
    },
  };
}

// The host serves the built page from its own scheme at the origin's root;
// a relative base breaks nested routes there, so every URL is absolute.
export default defineConfig({
  base: '/',
  plugins: [react(), tailwindcss(), preloadApp()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Fonts and pictures stay files: the host serves each asset by path.
    assetsInlineLimit: 0,
    // The page runs only in the host's WebKitGTK (2.50, a Safari 18+ engine): no syntax
    // lowering or CSS fallbacks for older browsers, and no module-preload polyfill.
    target: 'safari18',
    modulePreload: { polyfill: false },
    // One stylesheet, linked from the HTML: a chunk's own CSS would be fetched only when the
    // entry gets to import that chunk.
    cssCodeSplit: false,
    rolldownOptions: {
      output: {
        // ... named after the page, as a split stylesheet would be.
        assetFileNames: ({ names }) =>
          names.includes('style.css') ? 'assets/index-[hash][extname]' : 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    environment: 'jsdom',
    globals: true,
    setupFiles: ['./src/test/setup.ts'],
    include: ['src/**/*.test.{ts,tsx}'],
    restoreMocks: true,
  },
});
