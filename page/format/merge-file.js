// The three-way merge of design texts, as `tarvio merge` (git's merge driver)
// writes it: the merged design in the writer's form, with a conflict block
// around the section of each node, flow or preamble that has a conflict.

import { mergeDocuments } from '../model/merge.js';
import { parseMarkdown } from './reader.js';
import { serializeMarkdown, sectionText } from './writer.js';

/**
 * Merges three design texts. Answers {text, conflicts}: the merged text, and
 * the conflicts as plain data ({kind, name, field, ours, theirs, base}).
 * The result holds ours for every conflicting field; the block beside it
 * holds theirs' whole section.
 * @param {string} baseText
 * @param {string} oursText
 * @param {string} theirsText
 */
export function mergeTexts(baseText, oursText, theirsText) {
  const theirs = parseMarkdown(theirsText);
  const { document, conflicts } = mergeDocuments(parseMarkdown(baseText), parseMarkdown(oursText), theirs);
  const blocks = [...(document.project.conflicts ?? []), ...conflictBlocks(conflicts, theirs)];
  if (blocks.length) document.project.conflicts = blocks;
  return {
    text: serializeMarkdown(document),
    conflicts: conflicts.map(({ kind, name, field, ours, theirs: t, base }) => ({ kind, name, field, ours, theirs: t, base })),
  };
}

// One block a conflicting node, flow or preamble: ours is its section in the
// result, theirs its section in theirs ('' when theirs removed it).
/**
 * @param {import('../model/merge.js').MergeConflict[]} conflicts
 * @param {import('../model/records.js').Doc} theirs
 * @returns {import('../model/records.js').ConflictEntry[]}
 */
function conflictBlocks(conflicts, theirs) {
  const entries = [];
  const seen = new Set();
  for (const c of conflicts) {
    const owner = c.kind === 'project' ? 'project' : `${c.kind}:${c.id}:${c.theirsId}`;
    if (seen.has(owner)) continue;
    seen.add(owner);
    const text = c.kind === 'project' || c.theirsId ? sectionText(theirs, c.kind, c.theirsId) : '';
    entries.push({ kind: c.kind, id: c.id, theirs: text, line: 0 });
  }
  return entries;
}
