// The edit of the focused field, committed before a command reads the
// document (Save, Save As, Export, closing, a chat message, Tidy, a design
// that replaces this one). A field that writes the document registers how
// it commits; the commit does nothing when the document already holds what
// the field shows.
// WHY: a field writes on each input event, but what it shows can run ahead
// of what it wrote: keys typed just before a menu key may still be on their
// way, an input method may be composing, or a field may write only when it
// is left. A command that reads the document must read what the screen shows.

const commits = new WeakMap();

/** Registers how `field` commits what it shows; `commit()` runs in the command's moment. */
export function onCommit(field, commit) {
  commits.set(field, commit);
}

/** Commits the focused field's edit, if it has one to commit. */
export function commitFocusedField() {
  const field = globalThis.document?.activeElement;
  const commit = field ? commits.get(field) : undefined;
  if (!commit) return;
  try {
    commit();
  } catch (err) {
    // WHY: a refused edit stays on screen, reported by the field; the
    // command goes on with the document as it is.
    console.error(err);
  }
}
