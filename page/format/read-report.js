// What reading a text noticed beside the document it made: the lines it
// could not use, the names that resolve to nothing, and the line each
// record came from. The reader fills one only when its caller hands it one.

/**
 * A record a line of the text can be about: a node, prop, flow, step or the project.
 * @typedef {import('../model/records.js').Package | import('../model/records.js').Block
 *   | import('../model/records.js').Capability | import('../model/records.js').Prop
 *   | import('../model/records.js').Flow | import('../model/records.js').Step
 *   | import('../model/records.js').Project} LineRecord
 */

/**
 * A diagnostic: {line, severity: 'error'|'warning', message, dropped, record,
 * keptIn}. `dropped` says that writing the document back loses what the
 * line says; `record` is the node, flow or step it concerns, when the check
 * knows it; `keptIn` is the record (or the project) that keeps the line as
 * written, for a line the reader could not use.
 * @typedef {object} Diagnostic
 * @property {number} line
 * @property {'error' | 'warning'} severity
 * @property {string} message
 * @property {boolean} dropped
 * @property {LineRecord | null} record
 * @property {LineRecord | null} keptIn
 */

/**
 * A name that resolved to nothing.
 * @typedef {object} Missing
 * @property {'bucket' | 'extends' | 'implements' | 'prop'} kind
 * @property {import('../model/records.js').Block | import('../model/records.js').Capability} rec
 * @property {string} name
 * @property {import('../model/records.js').Prop | null} prop
 */

/**
 * What a diagnostic's options may say.
 * @typedef {{dropped?: boolean, record?: LineRecord | null, keptIn?: LineRecord | null}} NoteOptions
 */

export class ReadReport {
  constructor() {
    /** @type {Diagnostic[]} */
    this.diagnostics = [];
    /** @type {Map<LineRecord, number>} record (node, prop, flow, step) -> the 1-based line it was read from */
    this.lines = new Map();
    /**
     * The names that resolved to nothing, as data:
     * [{kind: 'bucket'|'extends'|'implements'|'prop', rec, name, prop}]
     * (prop only for a prop's reference), so that a caller may resolve them
     * elsewhere (a paste, in the design it lands in).
     */
    /** @type {Missing[]} */
    this.missing = [];
    /** Whether the text had no bucket section, so the reader added the home bucket. */
    this.homeAdded = false;
    /** @type {Map<LineRecord, Record<string, number>>} record -> {key: line} of the key lines that gave a record names and extras. */
    this.keyLines = new Map();
    /** @type {Map<object, import('../model/records.js').Flow>} A step that was not made -> the flow that keeps its lines. */
    this.keptMoved = new Map();
    /** @type {string | null} The text read. */
    this.text = null;
  }

  /**
   * @param {LineRecord} record
   * @param {string} key
   * @param {number | undefined} line
   */
  placeKey(record, key, line) {
    if (!line) return;
    let keys = this.keyLines.get(record);
    if (!keys) this.keyLines.set(record, keys = {});
    keys[key] = line;
  }

  /**
   * The line of a record's key line (its own line when unknown).
   * @param {LineRecord} record
   * @param {string} key
   */
  keyLineOf(record, key) {
    return this.keyLines.get(record)?.[key] ?? this.lineOf(record);
  }

  /**
   * @param {Missing['kind']} kind
   * @param {Missing['rec']} rec
   * @param {string} name
   * @param {Missing['prop']} [prop]
   */
  miss(kind, rec, name, prop = null) {
    this.missing.push({ kind, rec, name, prop });
  }

  /**
   * @param {number} line
   * @param {string} message
   * @param {NoteOptions} [options]
   */
  error(line, message, { dropped = false, record = null, keptIn = null } = {}) {
    this.diagnostics.push({ line, severity: 'error', message, dropped, record, keptIn });
  }

  /**
   * @param {number} line
   * @param {string} message
   * @param {NoteOptions} [options]
   */
  warning(line, message, { dropped = false, record = null, keptIn = null } = {}) {
    this.diagnostics.push({ line, severity: 'warning', message, dropped, record, keptIn });
  }

  /**
   * @param {LineRecord} record
   * @param {number} line
   */
  place(record, line) {
    this.lines.set(record, line);
  }

  /**
   * The line a record was read from; 0 for a record made elsewhere.
   * @param {LineRecord} record
   */
  lineOf(record) {
    return this.lines.get(record) ?? 0;
  }

  /** The diagnostics by line (stable, so a line's notes keep their order). */
  sorted() {
    return this.diagnostics.slice().sort((a, b) => a.line - b.line);
  }
}
