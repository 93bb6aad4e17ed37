// The entry of the core script that `tarvio check`, `brief`, `fmt`, `diff` and `merge`
// run in their JavaScript engine: the page's reader, writer, brief, check,
// diff and merge behind functions that take and give texts (JSON for anything
// structured).

import { parseMarkdown, serializeMarkdown, serializeBrief } from '../../page/format/index.js';
import { checkText } from '../../page/format/check.js';
import { emptyDocument } from '../../page/model/state.js';
import { diffDocuments } from '../../page/model/diff.js';
import { changeLines, changesToJson } from '../../page/model/diff-text.js';
import { mergeTexts } from '../../page/format/merge-file.js';

// "conflict: block Order: description (ours: …; theirs: …)".
function conflictLine(c) {
  const who = c.kind === 'project' ? 'the design' : `${c.kind === 'package' ? 'bucket' : c.kind} ${c.name}`;
  const what = c.field === 'node'
    ? (c.ours == null ? 'removed in ours, changed in theirs' : 'changed in ours, removed in theirs')
    : `${c.field} (ours: ${c.ours ?? 'none'}; theirs: ${c.theirs ?? 'none'})`;
  return `conflict: ${who}: ${what}`;
}

globalThis.tarvioCore = {
  /** {diagnostics} of a design text. */
  check(text) {
    return JSON.stringify({ diagnostics: checkText(text).diagnostics });
  },

  /** The brief of a design text. */
  brief(text) {
    return serializeBrief(parseMarkdown(text));
  },

  /** {text, diagnostics}: the text in the writer's form, and its check. */
  format(text) {
    const { doc, diagnostics } = checkText(text);
    return JSON.stringify({ text: serializeMarkdown(doc), diagnostics });
  },

  /**
   * {count, lines, changes}: what changed from the earlier design text to the
   * later, as lines for people and as JSON. absent ("1") stands for a file
   * that is not there: an empty design, so every node is added or removed.
   */
  diff(oldText, newText, oldAbsent, newAbsent) {
    const read = (text, absent) => (absent === '1' ? emptyDocument() : parseMarkdown(text));
    const changes = diffDocuments(read(oldText, oldAbsent), read(newText, newAbsent));
    return JSON.stringify({ count: changes.length, lines: changeLines(changes), changes: changesToJson(changes) });
  },

  /**
   * {text, conflicts, lines}: the merge of two design texts changed from a
   * base, in the writer's form with a block per conflict; the conflicts as
   * JSON and as lines for people.
   */
  merge(baseText, oursText, theirsText) {
    const { text, conflicts } = mergeTexts(baseText, oursText, theirsText);
    return JSON.stringify({ text, conflicts, lines: conflicts.map(conflictLine) });
  },
};
