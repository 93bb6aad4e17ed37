// The automatic layout as the user meets it: Tidy layout (the whole design,
// or the selected cards alone), and placing the cards that a document just
// read gave no position, within the undo step of the reading.
//
// WHY the placing comes after the reading: the engine works in a worker and
// answers later, while opening, importing and the assistant's edit make the
// new document current at once. The reading is one undo step; when the
// engine answers, the moves join that step if it is still the last one
// (history's `amend`), so one undo takes back both.

import {
  selection, revision, transact, moveNode, lastStepId, markUnsaved, findNode, nodeKey, hooks,
} from '../../model/index.js';
import { planLayout } from '../../layout/index.js';
import { commitFocusedField } from '../field-commit.js';
import { errorText } from '../texts.js';

/** How long a layout may take before the user is told it is under way. */
const SLOW_MS = 500;

function moveAll(moves) {
  for (const m of moves) moveNode(m.kind, m.id, m.x, m.y);
}


let tidying = false;

/**
 * Tidy layout: lays the design out and moves every card, or only the
 * selected cards next to the cards they relate to; one undo step. Nothing
 * moves when the design changed while the engine worked.
 * Resolves to the number of cards moved.
 */
export async function tidyLayout() {
  if (tidying) return 0;
  commitFocusedField();
  const cards = selection.filter((s) => s.kind !== 'step');
  const only = cards.length > 0 ? new Set(cards.map((s) => nodeKey(s.kind, s.id))) : null;
  const asked = revision;
  tidying = true;
  const slow = setTimeout(() => hooks.toast('Laying out…'), SLOW_MS);
  try {
    const moves = await planLayout(only ? (key) => only.has(key) : undefined);
    if (revision !== asked) {
      hooks.toast('Tidy layout skipped: the design changed meanwhile');
      return 0;
    }
    transact('Tidy layout', () => moveAll(moves));
    hooks.toast(moves.length === 1 ? 'Tidy layout: 1 card moved' : `Tidy layout: ${moves.length} cards moved`);
    return moves.length;
  } catch (err) {
    hooks.toast(`Layout failed: ${errorText(err)}`);
    return 0;
  } finally {
    clearTimeout(slow);
    tidying = false;
  }
}

/**
 * Moves the cards `unplaced` ({kind, id}) that the reading step `step`
 * (label `label`) put on the fallback grid. Cards the user moved or removed
 * meanwhile stay as they are. Resolves to the number of cards moved.
 */
export async function placeUnplaced(unplaced, step, label) {
  const keys = new Set(unplaced.map((u) => nodeKey(u.kind, u.id)));
  let moves;
  try {
    moves = await planLayout((key) => keys.has(key));
  } catch (err) {
    hooks.toast(`Layout failed: ${errorText(err)}`);
    return 0;
  }
  const live = moves.filter((m) => findNode(m.kind, m.id) === m.record
    && m.record.x === m.fromX && m.record.y === m.fromY);
  if (live.length === 0) return 0;
  const joins = lastStepId() === step;
  // WHY: the reading step may count as the saved one (Open marks it so);
  // with the cards placed the document no longer equals the file.
  markUnsaved();
  transact(joins ? label : 'Place new cards', () => moveAll(live), joins ? { amend: step } : {});
  return live.length;
}
