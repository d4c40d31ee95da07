/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

// The host serves the built page from its own scheme at the origin's root;
// a relative base breaks nested routes there, so every URL is absolute.
export default defineConfig({
  base: '/',
  plugins: [react(), tailwindcss()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Fonts and pictures stay files: the host serves each asset by path.
    assetsInlineLimit: 0,
    // The page runs only in the host's WebKitGTK (2.50, a Safari 18+ engine): no syntax
    // lowering or CSS fallbacks for older browsers.
    target: 'safari18',
    // No preloading, neither links in the HTML nor those Vite adds ahead of a dynamic import:
    // WebKitGTK does not keep what a preload fetched from the host's own scheme, so a preloaded
    // chunk or font was fetched and taken in twice, and the start was the slower for it.
    modulePreload: false,
    // One stylesheet, linked from the HTML: a chunk's own CSS would be fetched only when the
    // entry gets to import that chunk.
    cssCodeSplit: false,
    rolldownOptions: {
      output: {
        // Every character beyond ASCII is written as an escape. One beyond Latin-1 (the
        // notification titles' dash, a library's emoji) made WebKit keep the whole chunk's
        // source at two bytes a character.
        charset: 'ascii',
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
