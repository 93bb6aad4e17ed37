// What reading a text noticed beside the document it made: the lines it
// could not use, the names that resolve to nothing, and the line each
// record came from. The reader fills one only when its caller hands it one.

/**
 * A diagnostic: {line, severity: 'error'|'warning', message, dropped, record,
 * keptIn}. `dropped` says that writing the document back loses what the
 * line says; `record` is the node, flow or step it concerns, when the check
 * knows it; `keptIn` is the record (or the project) that keeps the line as
 * written, for a line the reader could not use.
 */
export class ReadReport {
  constructor() {
    this.diagnostics = [];
    /** record (node, prop, flow, step) -> the 1-based line it was read from */
    this.lines = new Map();
    /**
     * The names that resolved to nothing, as data:
     * [{kind: 'bucket'|'extends'|'implements'|'prop', rec, name, prop}]
     * (prop only for a prop's reference), so that a caller may resolve them
     * elsewhere (a paste, in the design it lands in).
     */
    this.missing = [];
    /** Whether the text had no bucket section, so the reader added the home bucket. */
    this.homeAdded = false;
    /** record -> {key: line} of the key lines that gave a record names and extras. */
    this.keyLines = new Map();
    /** A step that was not made -> the flow that keeps its lines. */
    this.keptMoved = new Map();
    /** The text read. */
    this.text = null;
  }

  placeKey(record, key, line) {
    if (!line) return;
    let keys = this.keyLines.get(record);
    if (!keys) this.keyLines.set(record, keys = {});
    keys[key] = line;
  }

  /** The line of a record's key line (its own line when unknown). */
  keyLineOf(record, key) {
    return this.keyLines.get(record)?.[key] ?? this.lineOf(record);
  }

  miss(kind, rec, name, prop = null) {
    this.missing.push({ kind, rec, name, prop });
  }

  error(line, message, { dropped = false, record = null, keptIn = null } = {}) {
    this.diagnostics.push({ line, severity: 'error', message, dropped, record, keptIn });
  }

  warning(line, message, { dropped = false, record = null, keptIn = null } = {}) {
    this.diagnostics.push({ line, severity: 'warning', message, dropped, record, keptIn });
  }

  place(record, line) {
    this.lines.set(record, line);
  }

  /** The line a record was read from; 0 for a record made elsewhere. */
  lineOf(record) {
    return this.lines.get(record) ?? 0;
  }

  /** The diagnostics by line (stable, so a line's notes keep their order). */
  sorted() {
    return this.diagnostics.slice().sort((a, b) => a.line - b.line);
  }
}
