// Fast keyboard entry in the inspector: adding prop and method rows, cycling
// a prop's type from its name field, and the Enter and Esc keys inside the
// panel.

import {
  ui, selected, findBlock, findCap, addProp, addMethod, setPropType,
} from '../../model/index.js';
import { nextPropType } from './prop-types.js';
import { rowInputs, focusRowInput, leaveField, PLAIN_ROW } from './field-focus.js';

const body = () => document.getElementById('inspector-body');
const selectedBlock = () => (selected?.kind === 'block' ? findBlock(selected.id) : null);
const selectedCap = () => (selected?.kind === 'capability' ? findCap(selected.id) : null);

/** Appends an empty string prop to the selected block (arch mode); true when added. */
export function addPropRow() {
  const block = ui.mode === 'flow' ? null : selectedBlock();
  if (!block) return false;
  addProp(block.id);
  focusRowInput(-1);
  return true;
}

/** Appends an empty signature to the selected capability (arch mode); true when added. */
export function addMethodRow() {
  const cap = ui.mode === 'flow' ? null : selectedCap();
  if (!cap) return false;
  addMethod(cap.id, '');
  focusRowInput(-1);
  return true;
}

/** Steps the type of the prop whose name field is `inputEl`, keeping the cursor there. */
export function cyclePropType(inputEl, dir) {
  const block = selectedBlock();
  if (!block) return;
  const n = rowInputs().indexOf(inputEl);
  const prop = block.props[n];
  if (!prop) return;
  setPropType(block.id, n, nextPropType(prop.type, dir));
  focusRowInput(n);
}

/** Where a key-down's target sits: {target, isText, inPlainRow, parent}. */
function place(ev) {
  const target = ev.target;
  const parent = target.parentElement;
  return {
    target,
    parent,
    isText: target.tagName === 'INPUT' && target.type === 'text',
    inPlainRow: !!parent && parent !== body() && parent.matches(PLAIN_ROW),
  };
}

/** Esc in the inspector: back to the canvas. */
export function inspectorEscape(ev) {
  ev?.target?.blur?.();
  return false;
}

/**
 * Enter in the inspector: in a name, add a prop (block) or method
 * (capability); in a prop name, go to its type; on a type, add the next prop.
 * True when the key was used.
 */
export function inspectorEnter(ev) {
  const { target, parent, isText, inPlainRow } = place(ev);
  if (isText && parent === body()) {
    // WHY: the name goes in (or is refused) before the next row is added,
    // so a refused name adds nothing.
    if (target.dataset.key === 'name' && !leaveField(target)) return true;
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

/** Alt+↑ / Alt+↓ in a prop name field: cycle its type. True when used. */
export function cycleFocusedPropType(ev) {
  const { target, isText, inPlainRow } = place(ev);
  if (!isText || !inPlainRow || !selectedBlock()) return false;
  cyclePropType(target, ev.key === 'ArrowUp' ? -1 : 1);
  return true;
}
