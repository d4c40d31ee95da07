import { createTypeScriptImportResolver } from 'eslint-import-resolver-typescript';
import { importX } from 'eslint-plugin-import-x';
import reactHooks from 'eslint-plugin-react-hooks';
import { defineConfig, globalIgnores } from 'eslint/config';
import tseslint from 'typescript-eslint';

// The page's layers, as import zones. Shared floors, lowest first: each imports only the floors
// below it. Above them, the features (the timer, the sound tiles) and the screens; none of these
// imports another. The shell composes screens and features; only the entry files sit above it.
const FLOORS = ['host', 'data', 'state', 'audio', 'common'];
const FEATURES = ['timer', 'sounds'];
const SCREENS = ['screens/home', 'screens/settings', 'screens/statistics', 'screens/about'];
const SHELL = 'screens/shell';
const ENTRIES = ['app.tsx', 'main.tsx'];

const src = (path) => `./src/${path}`;
const others = (list, one) => list.filter((other) => other !== one).map(src);

const zones = [
  ...FLOORS.map((floor, i) => ({
    target: src(floor),
    from: [...FLOORS.slice(i + 1), ...FEATURES, 'screens', ...ENTRIES].map(src),
    message: `shared code (${floor}) imports only the floors below it, never a feature, screen or the shell`,
  })),
  ...FEATURES.map((feature) => ({
    target: src(feature),
    from: [...others(FEATURES, feature), src('screens'), ...ENTRIES.map(src)],
    message: 'a feature imports shared code only; the shell composes features',
  })),
  ...SCREENS.map((screen) => ({
    target: src(screen),
    from: [...others(SCREENS, screen), src(SHELL), ...ENTRIES.map(src)],
    message: 'a screen imports shared code and features, never another screen or the shell',
  })),
  {
    target: src(SHELL),
    from: ENTRIES.map(src),
    message: 'the entry files start the shell, not the other way round',
  },
  {
    target: './src',
    from: src('test'),
    message: 'test helpers are for tests only',
  },
];

export default defineConfig([
  globalIgnores(['dist/']),
  {
    files: ['**/*.{js,ts,tsx}'],
    extends: [tseslint.configs.recommended],
    plugins: { 'import-x': importX },
    rules: {
      '@typescript-eslint/no-unused-vars': ['error', { ignoreRestSiblings: true }],
    },
    settings: {
      'import-x/resolver-next': [createTypeScriptImportResolver({ project: './tsconfig.app.json' })],
    },
  },
  // React's rules: hooks called unconditionally with their whole dependencies, and render kept
  // pure (no ref read or written, no state set while rendering). Its warnings fail the lint too
  // (scripts/test-ui.sh).
  {
    files: ['src/**/*.{ts,tsx}'],
    extends: [reactHooks.configs.flat.recommended],
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    // Tests may stage a scene across features (a task deleted from the home list while the timer
    // runs); the layers are about what ships.
    ignores: ['src/**/*.test.{ts,tsx}', 'src/test/**'],
    rules: {
      'import-x/no-restricted-paths': ['error', { zones }],
      // An import that does not resolve would slip past every zone.
      'import-x/no-unresolved': 'error',
    },
  },
]);
