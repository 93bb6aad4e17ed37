// Small texts the editor shows the user: the file name at the end of a
// path, and the words of an error, whatever was thrown.

/** The last component of a path, split on "/" or "\". */
export const lastComponent = (path) => String(path).split(/[\\/]/).pop();

/** What an error says: a thrown text as it is, else its message. */
export const errorText = (err) => (typeof err === 'string' ? err : err?.message ?? String(err));
