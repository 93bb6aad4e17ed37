// The design being worked on, in one import for the page: the current
// document's problems as the page shows them. The agents' tools by name
// (tools.js) are imported on their own by the command-line bundles.
// WHY: the page never runs the tools; served as plain modules, an index
// naming them would fetch them at every start.

export {
  documentProblems, settleProblems, shownProblems, cardProblems, problemCount, placeOf,
} from './problems.js';
export { comparison, startComparison, closeComparison, changeOfRecord } from './comparison.js';
export {
  conflicts, conflictOfRecord, resolveConflict, setConflicts, conflictPlace,
} from './conflicts.js';
