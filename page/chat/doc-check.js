// The chat's word on a document the assistant wrote: the same check as
// `tarvio check`, and one log line when the document has errors, so the user
// sees what did not come through.

import { checkText, errorSummary } from '../format/check.js';

/** Adds one "⚠ …" line through addLine(cls, text) when `text` has errors. */
export function noteDocumentErrors(text, addLine) {
  const line = errorSummary(checkText(text).diagnostics);
  if (line) addLine('meta', line);
}
