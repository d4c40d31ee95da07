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
    // lowering or CSS fallbacks for older browsers, and no module-preload polyfill.
    target: 'safari18',
    modulePreload: { polyfill: false },
  },
  test: {
    environment: 'jsdom',
    globals: true,
    setupFiles: ['./src/test/setup.ts'],
    include: ['src/**/*.test.{ts,tsx}'],
    restoreMocks: true,
  },
});
