// The assistant's document at the end of a turn that changed it. When the
// user made no edit during the turn it replaces the design; otherwise it is
// merged: base = the document sent with the message, ours = the design now,
// theirs = the assistant's document, so the user's edits stay. Either way
// the Changes view then shows what the assistant changed, and the chat log
// says how many cards it added, changed, moved and removed.

import { arrive, arriveMerged, commitFocusedField, fileHolds } from '../editor/index.js';
import { revision, countText } from '../model/index.js';
import { parseMarkdown } from '../format/index.js';
import { startComparison, comparison } from '../design/comparison.js';
import { cardChangeText, NO_CARD_CHANGED as NONE } from '../design/change-counts.js';
import { conflicts } from '../design/conflicts.js';
import { noteDocumentErrors } from './doc-check.js';

const LABEL = 'Assistant edit';
const SAID = () => 'Diagram updated by Claude';

/**
 * Brings the assistant's document `text` into the design as one undo step.
 *   onFile        whether the turn edited the current file in place (then the
 *                 replaced document counts as saved)
 *   sentDoc       the document's text sent with the message
 *   sentRevision  the revision it was sent at
 * addLine(cls, text) adds a line to the chat log. A text the reader refuses
 * throws (DocumentRefused) and the design stays.
 */
export function turnArrived(text, { onFile, sentDoc, sentRevision }, addLine) {
  commitFocusedField();
  if (sentDoc === null || revision === sentRevision) {
    // WHY: with a current file the turn edited that file in place, so the
    // document now equals the file.
    arrive(text, LABEL, { saved: onFile, fresh: false, said: SAID });
    if (sentDoc !== null) startComparison(parseMarkdown(sentDoc), { label: LABEL, source: 'assistant' });
  } else if (!arriveMerged(sentDoc, text, LABEL, { source: 'assistant', said: SAID })) {
    addLine('meta', '✗ The assistant\'s edit could not be merged with yours; the design stays as it was');
    return;
  } else if (onFile) {
    // WHY: the turn wrote its document into the current file; the next Save
    // (and the next change on disk) is compared with what the file holds now,
    // not with the text from before the turn.
    fileHolds(text);
  }
  noteDocumentErrors(text, addLine);
  const counts = cardChangeText(comparison()?.changes ?? []);
  const open = conflicts().length;
  // WHY: a turn whose changes all conflict with the user's changed no card yet.
  const parts = open ? [...(counts === NONE ? [] : [counts]), `${countText(open, 'conflict')} to choose`] : [counts];
  addLine('meta', `Diagram updated: ${parts.join('; ')}`);
}
