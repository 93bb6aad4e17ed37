// The canvas's clipboard in the file's own words: copying and cutting the
// selected cards as the format's sections, pasting any text in the format as
// new cards, and duplicating the selection in place.
//
// The keys are left to the web view, which follows them with a clipboard
// event (as it does for its own Edit menu): the commands run on that event
// and read or write its data. WHY: the event's data needs no permission,
// in the browser and in the desktop's web view alike, while reading the
// clipboard from a script asks the user first (or is refused).

import { currentPackage, addCards, pasteCards, transact, findNode, hooks } from '../../model/index.js';
import { parseMarkdown, serializeCards, ReadReport } from '../../format/index.js';
import { screenToWorld, NODE_W } from '../../canvas/index.js';
import { selectedCards, removeCards, freePlaceFor } from '../canvas-input/card-selection.js';
import { pointerWorld } from '../canvas-input/interaction.js';

/** How far a duplicate lands from its original, in world units. */
export const DUPLICATE_OFFSET = 30;
export const NOTHING_TO_PASTE = 'Nothing to paste: the text holds no "## Bucket:", "## Block:" or "## Capability:" section';

const DONE = { Paste: 'Pasted', Duplicate: 'Duplicated' };

/** Whether the page holds selected text of its own (a chat reply, say), which Copy then means. */
export function pageTextSelected() {
  const s = globalThis.getSelection?.();
  return !!s && !s.isCollapsed && String(s).length > 0;
}

/** Copy applies: cards are selected and no text of the page is. */
export const canCopyCards = () => selectedCards().length > 0 && !pageTextSelected();

/** The text the page last put on the clipboard (what the context menu's Paste falls back on). */
let lastCopied = '';

/** Puts the text on the clipboard: the event's data when there is an event, else the async clipboard. */
function writeClipboard(e, text) {
  lastCopied = text;
  if (e?.clipboardData) {
    e.clipboardData.setData('text/plain', text);
    return;
  }
  globalThis.navigator?.clipboard?.writeText(text).catch((err) => hooks.toast(`Copy failed: ${err.message}`));
}

/** Copies the selected cards as sections; true when something was copied. */
export function copyCards(e) {
  const cards = selectedCards();
  if (cards.length === 0) return false;
  writeClipboard(e, serializeCards(cards));
  hooks.toast(cards.length === 1 ? 'Copied 1 card' : `Copied ${cards.length} cards`);
  return true;
}

/** Copies, then removes the selected cards (one undo step). */
export function cutCards(e) {
  const cards = selectedCards();
  if (cards.length === 0) return false;
  writeClipboard(e, serializeCards(cards));
  transact(cards.length === 1 ? 'Cut' : `Cut ${cards.length} cards`, () => removeCards(cards));
  hooks.toast(cards.length === 1 ? 'Cut 1 card' : `Cut ${cards.length} cards`);
  return true;
}

/** The top-left corner new cards take: at the pointer over the canvas, else as a new card at the centre. */
function pastePoint() {
  const p = pointerWorld();
  if (p) return p;
  const canvas = document.getElementById('canvas');
  const c = screenToWorld(canvas.clientWidth / 2, canvas.clientHeight / 2);
  return { x: c.x - NODE_W / 2, y: c.y - 30 };
}

/**
 * Adds the cards a text in the format describes, at `at` (or the pointer),
 * selected; says so when the text holds none. Answers the added list or null.
 */
export function pasteText(text, { at = null, label = 'Paste', free = true } = {}) {
  const report = new ReadReport();
  const parsed = parseMarkdown(text, { report });
  const cards = pasteCards(parsed, report.missing, report.homeAdded, currentPackage()?.id ?? null);
  if (!cards) {
    hooks.toast(NOTHING_TO_PASTE);
    return null;
  }
  const list = addCards(cards, at ?? pastePoint(), label, free ? freePlaceFor : null);
  hooks.toast(pasteToast(DONE[label] ?? label, list.length - cards.madeBuckets.length, cards));
  return list;
}

/**
 * "Pasted 2 cards · 1 reference has no target · new bucket Core": what a
 * paste added, the names it keeps as written because they name nothing,
 * and the buckets it made for its cards.
 */
export function pasteToast(done, count, { unresolved = 0, madeBuckets = [] } = {}) {
  let text = `${done} ${count === 1 ? '1 card' : `${count} cards`}`;
  if (unresolved) text += ` · ${unresolved === 1 ? '1 reference has' : `${unresolved} references have`} no target`;
  if (madeBuckets.length) text += ` · new ${madeBuckets.length === 1 ? 'bucket' : 'buckets'} ${madeBuckets.join(', ')}`;
  return text;
}

/** Pastes the clipboard event's text. */
export function pasteFromClipboard(e) {
  const text = e?.clipboardData?.getData('text/plain') ?? '';
  pasteText(text);
  return true;
}

/**
 * Pastes at world point `at` (the context menu's Paste): the clipboard's
 * text where the web view lets a script read it, else the text the page
 * copied last.
 */
export async function pasteAt(at) {
  let text;
  try {
    text = (await globalThis.navigator?.clipboard?.readText()) ?? '';
  } catch {
    // WHY: reading the clipboard needs a permission the page may not have.
    text = '';
  }
  pasteText(text || lastCopied, { at });
}

/** Copies of the selected cards beside them, selected: one undo step. */
export function duplicateCards() {
  const cards = selectedCards();
  if (cards.length === 0) return false;
  const text = serializeCards(cards);
  const origin = cornerOf(cards);
  pasteText(text, { at: { x: origin.x + DUPLICATE_OFFSET, y: origin.y + DUPLICATE_OFFSET }, label: 'Duplicate', free: false });
  return true;
}

function cornerOf(cards) {
  let x = Infinity;
  let y = Infinity;
  for (const { kind, id } of cards) {
    const rec = findNode(kind, id);
    x = Math.min(x, rec.x);
    y = Math.min(y, rec.y);
  }
  return { x, y };
}
