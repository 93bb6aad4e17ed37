// The page's layers and their one direction, checked by `depcruise page`.
// From the bottom up: model → format → design (the agents' tools) → canvas →
// layout → editor → chat, with the page's start-up (page/*.js) on top. Each
// layer imports only itself and the layers below it.
// WHY: the design commands bundle model, format and design into JavaScriptCore,
// so those three must not pull in a drawing or editor module.

/** A rule that keeps `layer` from importing any page module outside `allowed`. */
function onlyBelow(layer, allowed) {
  return {
    name: `${layer}-looks-down`,
    comment: `page/${layer} imports only page/{${allowed.join(', ')}}`,
    severity: 'error',
    from: { path: `^page/${layer}/` },
    to: { path: '^page/', pathNot: `^page/(${allowed.join('|')})/` },
  };
}

module.exports = {
  forbidden: [
    onlyBelow('model', ['model']),
    onlyBelow('format', ['model', 'format']),
    onlyBelow('design', ['model', 'format', 'design']),
    onlyBelow('canvas', ['model', 'format', 'design', 'canvas']),
    onlyBelow('layout', ['model', 'format', 'design', 'canvas', 'layout']),
    onlyBelow('editor', ['model', 'format', 'design', 'canvas', 'layout', 'editor']),
    onlyBelow('chat', ['model', 'format', 'design', 'canvas', 'layout', 'editor', 'chat']),
    {
      name: 'no-circular',
      comment: 'no page module imports, directly or through others, a module that imports it',
      severity: 'error',
      from: { path: '^page/' },
      to: { circular: true },
    },
    {
      name: 'no-host-modules',
      comment: 'the page runs in a browser and in JavaScriptCore: no Node modules, no npm packages',
      severity: 'error',
      from: { path: '^page/' },
      to: { dependencyTypesNot: ['local'] },
    },
    {
      name: 'not-to-unresolvable',
      comment: 'every import names a file that exists',
      severity: 'error',
      from: {},
      to: { couldNotResolve: true },
    },
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    // WHY: modules only, as the page loads them; no bundler aliases to resolve.
    moduleSystems: ['es6'],
  },
};
