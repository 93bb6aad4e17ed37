// The lint over the page, the tests and the benchmarks: ESLint's recommended
// rules, with the globals each part runs with.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['page/vendor/**', 'build/**', 'build-headless/**', 'node_modules/**', 'tests/out/**'] },
  js.configs.recommended,
  {
    // Unused arguments named `_…`, and names taken out of an object only to
    // leave the rest, say "received and ignored on purpose".
    rules: {
      'no-unused-vars': ['error', { argsIgnorePattern: '^_', caughtErrors: 'none', ignoreRestSiblings: true }],
    },
  },
  {
    // WHY: the model, the format and the agents' tools run in JavaScriptCore
    // and Node as well as in the page, so they see the language's own globals
    // only: a `document` or `window` there is an undefined name.
    files: ['page/model/**/*.js', 'page/format/**/*.js', 'page/design/**/*.js'],
    languageOptions: { globals: {} },
  },
  {
    files: ['page/canvas/**/*.js', 'page/layout/**/*.js', 'page/editor/**/*.js', 'page/chat/**/*.js', 'page/*.js'],
    languageOptions: { globals: { ...globals.browser } },
  },
  {
    files: ['page/png-worker.js'],
    languageOptions: { globals: { ...globals.worker } },
  },
  {
    files: ['tests/**/*.{js,mjs}', 'bench/**/*.{js,mjs}'],
    languageOptions: { globals: { ...globals.node } },
  },
  {
    // WHY: these drive a real browser; the functions they hand to
    // `page.evaluate` run in the page and use its globals.
    files: ['tests/e2e/**/*.js', 'tests/window/**/*.{js,mjs}', 'tests/package/**/*.mjs', 'bench/**/*.{js,mjs}'],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
  },
];
