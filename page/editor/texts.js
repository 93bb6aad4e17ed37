// Small texts the editor shows the user: the file name at the end of a
// path, the words of an error, whatever was thrown, and the text of a file's bytes.

import { DocumentRefused } from '../format/index.js';

/** The last component of a path, split on "/" or "\". */
export const lastComponent = (path) => String(path).split(/[\\/]/).pop();

/** What an error says: a thrown text as it is, else its message. */
export const errorText = (err) => (typeof err === 'string' ? err : err?.message ?? String(err));

/** The text of a file's bytes, or a refusal when they are not text (not UTF-8, or holding NUL). */
export function textOfBytes(bytes) {
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    throw new DocumentRefused('not a text file');
  }
  // WHY: NUL never occurs in a text a person or a model wrote; it does in
  // binaries that happen to be valid UTF-8.
  if (text.includes('\0')) throw new DocumentRefused('not a text file');
  return text;
}
