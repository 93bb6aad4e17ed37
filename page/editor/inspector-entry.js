// Fast keyboard entry in the inspector: adding prop and method rows, moving
// the focus between fields after a rebuild, cycling a prop's type, and the
// Enter / Alt+↑↓ / Esc keys inside the panel.

import { ui, selected, markDirty, findBlock, findCap } from '../model/index.js';
import { renderInspector, inspectorBody } from './inspector.js';
import { nextPropType, setPropType } from './prop-types.js';

const PLAIN_ROW = '.row:not(.impl):not(.sub)';

const selectedBlock = () => (selected?.kind === 'block' ? findBlock(selected.id) : null);
const selectedCap = () => (selected?.kind === 'capability' ? findCap(selected.id) : null);

/** Text fields inside rows: prop name fields of a block, signature fields of a capability. */
function rowInputs() {
  const body = inspectorBody();
  return body ? [...body.querySelectorAll('.row input[type="text"]')] : [];
}

function focusAndSelect(input) {
  if (!input) return;
  input.focus();
  input.select();
}

/** Appends an empty string prop to the selected block (arch mode); true when added. */
export function addPropRow() {
  const block = ui.mode === 'flow' ? null : selectedBlock();
  if (!block) return false;
  block.props.push({ name: '', type: 'string', refId: null, refKind: null, elem: null });
  renderInspector();
  markDirty();
  focusRowInput(-1);
  return true;
}

/** Appends an empty signature to the selected capability (arch mode); true when added. */
export function addMethodRow() {
  const cap = ui.mode === 'flow' ? null : selectedCap();
  if (!cap) return false;
  cap.methods.push('');
  renderInspector();
  markDirty();
  focusRowInput(-1);
  return true;
}

/** Focuses the n-th row text field (the last for a negative n) with its text selected. */
export function focusRowInput(n) {
  const inputs = rowInputs();
  focusAndSelect(n < 0 ? inputs[inputs.length - 1] : inputs[n]);
}

/** Focuses the body's first text field (a node's name) with its text selected. */
export function focusNameInput() {
  focusAndSelect(inspectorBody()?.querySelector('input[type="text"]'));
}

/** Focuses the type select of the n-th plain row. */
export function focusRowSelect(n) {
  const row = inspectorBody()?.querySelectorAll(PLAIN_ROW)[n];
  row?.querySelector('select')?.focus();
}

/** Steps the type of the prop whose name field is `inputEl`, keeping the cursor there. */
export function cyclePropType(inputEl, dir) {
  const block = selectedBlock();
  if (!block) return;
  const n = rowInputs().indexOf(inputEl);
  const prop = block.props[n];
  if (!prop) return;
  setPropType(prop, nextPropType(prop.type, dir));
  renderInspector();
  markDirty();
  focusRowInput(n);
}

/**
 * The entry keys for a key-down whose target lies in the inspector body.
 * Returns true when the key was used (its default is then suppressed).
 */
export function inspectorKey(ev) {
  const target = ev.target;
  if (ev.key === 'Escape') {
    target.blur();
    return false;
  }
  const body = inspectorBody();
  const parent = target.parentElement;
  const isText = target.tagName === 'INPUT' && target.type === 'text';
  const inPlainRow = !!parent && parent !== body && parent.matches(PLAIN_ROW);

  if (ev.key === 'Enter') {
    if (isText && parent === body) {
      if (selectedBlock()) addPropRow();
      else if (selectedCap()) addMethodRow();
      else target.blur();
      return true;
    }
    if (isText && inPlainRow) {
      if (selectedCap()) addMethodRow();
      else if (selectedBlock()) {
        const typeField = parent.querySelector('select');
        if (typeField) typeField.focus();
        else addPropRow();
      }
      return true;
    }
    if (target.tagName === 'SELECT' && inPlainRow) {
      addPropRow();
      return true;
    }
    return false;
  }

  if (ev.altKey && (ev.key === 'ArrowUp' || ev.key === 'ArrowDown') && isText && inPlainRow && selectedBlock()) {
    cyclePropType(target, ev.key === 'ArrowUp' ? -1 : 1);
    return true;
  }
  return false;
}
