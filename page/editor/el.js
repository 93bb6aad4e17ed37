// The page's element builder: el(tag, attrs, ...kids) makes one element with
// its listeners, properties, attributes and children.

/**
 * attrs.on maps event names to listeners; a key naming a property of the
 * element (className, type, value, title, placeholder, style, ...) is
 * assigned as that property; any other key is set as an attribute. Kids that
 * are null, undefined or false are skipped; strings become text nodes.
 */
export function el(tag, attrs, ...kids) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attrs ?? {})) {
    if (key === 'on') {
      for (const [type, fn] of Object.entries(value ?? {})) node.addEventListener(type, fn);
    } else if (key in node) {
      node[key] = value;
    } else {
      node.setAttribute(key, value);
    }
  }
  // WHY: one append of all kids; inserting options one by one into a select
  // re-runs its selection rules per option, which grows with the square.
  node.append(...kids.flat().filter((kid) => kid !== null && kid !== undefined && kid !== false));
  return node;
}
