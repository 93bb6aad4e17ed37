// The tools an agent uses on one design: each with its name, what it does,
// the JSON schemas of its input and of its result, and what runs it. A
// design session holds the design's last text, runs a tool on the current
// document, and answers the new text after an edit, with its check.

import {
  installHooks, transact, LimitError, RefusalError, refusalsThrown,
} from '../model/index.js';
import { applyDocument } from '../format/document.js';
import { serializeMarkdown } from '../format/writer.js';
import { parseMarkdown } from '../format/reader.js';
import { designFacts, firstMissingFact } from './facts.js';
import { StepHandles } from './step-handles.js';
import { serializeBrief } from '../format/brief.js';
import { checkText, countDiagnostics } from '../format/check.js';
import { listNodes, describeNode, describeFlow, nodeNamed, flowNamed } from './views.js';
import { diffDocuments } from '../model/diff.js';
import { changeLines, changesToJson } from '../model/diff-text.js';
import * as edits from './edits.js';

/** @import { Doc } from '../model/records.js' */
/** @import { NodeKind, NodeOfKind } from './views.js' */
/** @import { NodeArgs, FlowArgs } from './edits.js' */

// ---- schemas ----

/**
 * A JSON schema, of the subset the tools use and schemaProblem checks.
 * @typedef {object} Schema
 * @property {string | string[]} [type]
 * @property {string} [description]
 * @property {unknown[]} [enum]
 * @property {number} [minLength]
 * @property {Schema} [items]
 * @property {Record<string, Schema>} [properties]
 * @property {string[]} [required]
 * @property {boolean} [additionalProperties]
 */

const text = (/** @type {string} */ description) => ({ type: 'string', description });
const name = (/** @type {string} */ description) => ({ type: 'string', minLength: 1, description });
const number = (/** @type {string} */ description) => ({ type: 'number', description });
const texts = (/** @type {string} */ description) => ({ type: 'array', items: { type: 'string' }, description });
const object = (/** @type {Record<string, Schema>} */ properties, /** @type {string[]} */ required = []) => (
  { type: 'object', properties, required, additionalProperties: false });
const openObject = (/** @type {Record<string, Schema>} */ properties, /** @type {string[]} */ required = []) => (
  { type: 'object', properties, required });

const KIND = { type: 'string', enum: ['bucket', 'block', 'capability'], description: 'bucket, block or capability' };
const NODE = (what = 'its name in the file') => ({ kind: KIND, name: name(what) });
const STEP = name('the step: its id (step-3, as get_flow and the step tools answer it; it stays with the step while the server runs) or its label as the file writes it now (1, 2a, 2b …; labels move when steps come and go)');
const LABEL = name('the step\'s label, as `step` takes it (kept for older clients)');
const NAMES = 'A block or capability name is one word of ASCII letters, digits and _ (not starting with a digit, not string, number or bool); a bucket or flow name is one line without blanks at either end. Blocks and capabilities share their names: no two hold one name, nor do two buckets or two flows.';
const ONE_LINE = 'Written on one line: line breaks become blanks, blanks at either end go.';

const DIAGNOSTIC = openObject({
  line: { type: 'integer' }, severity: { type: 'string', enum: ['error', 'warning'] },
  message: { type: 'string' }, dropped: { type: 'boolean' },
}, ['line', 'severity', 'message']);
const CHECK = {
  errors: { type: 'integer' }, warnings: { type: 'integer' }, diagnostics: { type: 'array', items: DIAGNOSTIC },
};
const EDITED = openObject({
  changed: { type: 'boolean', description: 'whether the file changed' },
  notes: texts('what the editor said about the edit, such as members moved to another bucket'),
  ...CHECK,
}, ['changed', 'errors', 'warnings', 'diagnostics']);
const STEP_FIELDS = {
  action: text(`what happens in the step. ${ONE_LINE}`),
  calls: texts('the capability methods it calls: "Capability.method", or "Capability" for the whole capability'),
  note: text(`the step's note. ${ONE_LINE}`),
};
const STEP_ANSWER = { id: { type: 'string', description: "the step's id" }, label: { type: 'string', description: "the step's label now" } };

// ---- the tools ----

const READ = { readOnlyHint: true, destructiveHint: false, idempotentHint: true, openWorldHint: false };
const EDIT = { readOnlyHint: false, destructiveHint: false, idempotentHint: false, openWorldHint: false };
const REMOVE = { ...EDIT, destructiveHint: true };

/**
 * @template {NodeKind} K
 * @param {K} kind
 * @param {string} nodeName
 * @returns {NodeOfKind[K]}
 */
function found(kind, nodeName) {
  return nodeNamed(kind, nodeName) ?? failWith(`no ${kind} named ${nodeName}`);
}

/**
 * @param {string} message
 * @returns {never}
 */
function failWith(message) {
  throw new edits.DesignEditError(message);
}

/**
 * What a tool tells a client of its effects.
 * @typedef {{readOnlyHint: boolean, destructiveHint: boolean, idempotentHint: boolean, openWorldHint: boolean}} ToolHints
 * A tool's arguments: a JSON object an agent sent, which the tool's input
 * schema has checked.
 * @typedef {Record<string, unknown>} ToolArgs
 */

/**
 * A tool by name, as agents call it: `run(args, session)` answers the result;
 * an editing tool's answer follows `outputSchema` (its own fields `outputAnswer`),
 * a reading tool's result is its `text` or else its JSON.
 * WHY `run` and `text` as methods: the checker compares a method's
 * parameters both ways, so each tool's run can take the arguments its own
 * input schema lets through (and `text` the result of its own run); a
 * function type would have every run take any JSON object.
 * @typedef {{
 *   name: string, title: string, description: string, inputSchema: Schema,
 *   outputSchema?: Schema, outputAnswer?: Record<string, Schema>, annotations: ToolHints, edits?: boolean,
 *   run(args: ToolArgs, session: DesignSession): object,
 *   text?(result: object): string,
 * }} Tool
 */

/** @type {Tool[]} */
export const TOOLS = [
  {
    name: 'get_brief', title: 'Read the brief', annotations: READ,
    description: 'The design as a brief written for language models: no positions, inherited props and methods spelled out, and who implements, references or uses each node.',
    inputSchema: object({}),
    outputSchema: openObject({ brief: { type: 'string' } }, ['brief']),
    run: () => ({ brief: serializeBrief() }),
    text: (/** @type {{brief: string}} */ result) => result.brief,
  },
  {
    name: 'check', title: 'Check the design', annotations: READ,
    description: 'What reading the design file ignores, drops or cannot resolve, calls that do not fit the model, names given twice, inheritance loops, circular bucket dependencies and unknown prop types, by line.',
    inputSchema: object({}),
    outputSchema: openObject(CHECK, ['errors', 'warnings', 'diagnostics']),
    run: (args, session) => session.checkResult(),
  },
  {
    name: 'list_nodes', title: 'List nodes', annotations: READ,
    description: 'The buckets, capabilities and blocks of the design (or those of one kind), each with its bucket.',
    inputSchema: object({ kind: KIND }),
    outputSchema: openObject({
      nodes: { type: 'array', items: openObject({ kind: KIND, name: { type: 'string' }, bucket: { type: ['string', 'null'] } }) },
    }, ['nodes']),
    run: (/** @type {{kind?: NodeKind}} */ { kind }) => ({ nodes: listNodes(kind ?? null) }),
  },
  {
    name: 'get_node', title: 'Read a node', annotations: READ,
    description: 'One bucket, block or capability: a block with its resolved props and methods, what it extends and implements; every node with what references it.',
    inputSchema: object(NODE(), ['kind', 'name']),
    outputSchema: openObject({ kind: KIND, name: { type: 'string' } }, ['kind', 'name']),
    run: (/** @type {NodeArgs} */ { kind, name: nodeName }) => describeNode(kind, found(kind, nodeName)),
  },
  {
    name: 'get_flow', title: 'Read a flow', annotations: READ,
    description: 'One flow with its steps in file order: id (which the step tools take; it stays with the step while the server runs), label, the label and id of the step it follows, block, calls, action, note and the calls that do not fit the model.',
    inputSchema: object({ name: name('the flow name') }, ['name']),
    outputSchema: openObject({ name: { type: 'string' }, steps: { type: 'array' } }, ['name', 'steps']),
    run: (/** @type {FlowArgs} */ { name: flowName }, session) => describeFlow(
      flowNamed(flowName) ?? failWith(`no flow named ${flowName}`), (step) => session.steps.handleOf(step),
    ),
  },
  {
    name: 'diff', title: 'What changed in this session', annotations: READ,
    description: 'What this session changed: the design now against the file as the server first read it (against "saved"; edits made to the file by others since count too). Answers one line per change ("+ block Invoice (bucket Billing)", "- capability LegacyStore", "~ block Order: prop total: number added", "> block Cart moved 120, 40 → 400, 40", "= block Client renamed Customer") and the changes as JSON.',
    inputSchema: object({
      against: { type: 'string', enum: ['saved'], description: 'what to compare with: "saved", the file as the server first read it (the default)' },
    }),
    outputSchema: openObject({
      against: { type: 'string' },
      count: { type: 'integer', description: 'how many changes' },
      lines: texts('one line per change, as `tarvio diff` prints them'),
      changes: { type: 'array', items: { type: 'object' }, description: 'the changes, as `tarvio diff --format json` gives them' },
    }, ['against', 'count', 'lines', 'changes']),
    run: (/** @type {{against?: 'saved'}} */ { against = 'saved' }, session) => session.diffResult(against),
    text: (/** @type {DiffResult} */ result) => (result.count ? result.lines.join('\n') : 'No change since the server first read the file.'),
  },
  {
    name: 'add_node', title: 'Add a node', annotations: EDIT, edits: true,
    description: `Adds a bucket, block or capability. A block or capability goes into the given bucket (else the first one); without x and y it is placed below its bucket's members. ${NAMES}`,
    inputSchema: object({ ...NODE('the new name'), bucket: name('the bucket of a block or capability'), x: number('x of the top-left corner'), y: number('y of the top-left corner') }, ['kind', 'name']),
    run: edits.addNode,
  },
  {
    name: 'rename_node', title: 'Rename a node', annotations: EDIT, edits: true,
    description: `Renames a bucket, block or capability; every reference to it follows, and so do the signatures and step calls that name it. ${NAMES}`,
    inputSchema: object({ ...NODE(), new_name: name('the new name') }, ['kind', 'name', 'new_name']),
    run: edits.renameNodeByName,
  },
  {
    name: 'remove_node', title: 'Remove a node', annotations: REMOVE, edits: true,
    description: 'Removes a bucket (its members move to the first bucket), a block (with its steps, its children become roots) or a capability.',
    inputSchema: object(NODE(), ['kind', 'name']),
    run: edits.removeNodeByName,
  },
  {
    name: 'set_description', title: 'Set a description', annotations: EDIT, edits: true,
    description: `Sets the description of a bucket, block, capability or flow (empty to remove it). ${ONE_LINE}`,
    inputSchema: object({
      kind: { type: 'string', enum: ['bucket', 'block', 'capability', 'flow'], description: 'bucket, block, capability or flow' },
      name: name('its name in the file'), description: text('the description'),
    }, ['kind', 'name', 'description']),
    run: edits.setText('description'),
  },
  {
    name: 'set_notes', title: 'Set the notes of a node', annotations: EDIT, edits: true,
    description: `Sets the notes of a bucket, block or capability (empty to remove them); a flow has none. ${ONE_LINE}`,
    inputSchema: object({ ...NODE(), notes: text('the notes') }, ['kind', 'name', 'notes']),
    run: edits.setText('notes'),
  },
  {
    name: 'set_props', title: 'Set the props of a block', annotations: EDIT, edits: true,
    description: "Replaces a block's own props. Types are written as in the file: string, number, bool, struct(Block), array(Block), map(Capability), array(string) …",
    inputSchema: object({
      block: name('the block'),
      props: { type: 'array', items: object({ name: name('the prop name'), type: name('the type, as in the file') }, ['name', 'type']) },
    }, ['block', 'props']),
    run: edits.setPropsByName,
  },
  {
    name: 'set_methods', title: 'Set the methods of a capability', annotations: EDIT, edits: true,
    description: "Replaces a capability's method signatures, such as \"save(d: Drawing): bool\".",
    inputSchema: object({ capability: name('the capability'), methods: texts('the signatures, one each') }, ['capability', 'methods']),
    run: edits.setMethodsByName,
  },
  {
    name: 'set_extends', title: 'Set what a block extends', annotations: EDIT, edits: true,
    description: 'Makes a block extend another block, or no block (parent null). A link that would close a loop is refused.',
    inputSchema: object({ block: name('the block'), parent: { type: ['string', 'null'], description: 'the block it extends, or null' } }, ['block', 'parent']),
    run: edits.setExtends,
  },
  {
    name: 'set_implements', title: 'Set what a block implements', annotations: EDIT, edits: true,
    description: 'Replaces the capabilities a block implements directly.',
    inputSchema: object({ block: name('the block'), capabilities: texts('capability names') }, ['block', 'capabilities']),
    run: edits.setImplements,
  },
  {
    name: 'set_bucket', title: 'Move a node to a bucket', annotations: EDIT, edits: true,
    description: 'Puts a block or capability into another bucket.',
    inputSchema: object({ ...NODE(), bucket: name('the bucket') }, ['kind', 'name', 'bucket']),
    run: edits.setBucket,
  },
  {
    name: 'set_position', title: 'Move a node on the canvas', annotations: EDIT, edits: true,
    description: "Sets a node's top-left corner on the canvas.",
    inputSchema: object({ ...NODE(), x: number('x'), y: number('y') }, ['kind', 'name', 'x', 'y']),
    run: edits.setPosition,
  },
  {
    name: 'add_flow', title: 'Add a flow', annotations: EDIT, edits: true,
    description: 'Adds a flow without steps; its colour is the next of the palette unless given ("#9fc9a2").',
    inputSchema: object({ name: name('the flow name'), color: text('a colour such as #9fc9a2'), description: text(`what the flow tells. ${ONE_LINE}`) }, ['name']),
    run: edits.addFlowByName,
  },
  {
    name: 'rename_flow', title: 'Rename a flow', annotations: EDIT, edits: true,
    description: 'Renames a flow. A flow name is one line without blanks at either end, and no two flows share one.',
    inputSchema: object({ name: name('the flow name'), new_name: name('the new name') }, ['name', 'new_name']),
    run: edits.renameFlowByName,
  },
  {
    name: 'remove_flow', title: 'Remove a flow', annotations: REMOVE, edits: true,
    description: 'Removes a flow with its steps.',
    inputSchema: object({ name: name('the flow name') }, ['name']),
    run: edits.removeFlowByName,
  },
  {
    name: 'add_step', title: 'Add a step to a flow', annotations: EDIT, edits: true,
    description: 'Adds a step on a block. Without `after` it starts a chain of its own (a new root). With `after` it follows that step: it becomes a child of it, and when that step has a follower already the new step starts a branch beside it (the chain forks: 2 becomes 2a, the new step 2b). To put a step between two, add it after the first and set the second one\'s `after` to the new step with update_step. Answers the new step\'s id, which stays with it, and its label, which is derived from the chains and changes as steps come and go.',
    inputSchema: object({
      flow: name('the flow'), block: name('the block the step happens on'),
      after: name('the step it follows: its id or its label, as `step` of update_step'), ...STEP_FIELDS,
    }, ['flow', 'block']),
    outputAnswer: STEP_ANSWER,
    run: edits.addStepByName,
  },
  {
    name: 'update_step', title: 'Change a step', annotations: EDIT, edits: true,
    description: 'Changes what is given of a step: the step it follows (after: its id or label, or null to start a chain), its calls, action or note. Answers the step\'s id and its label now.',
    inputSchema: object({
      flow: name('the flow'), step: STEP, label: LABEL,
      after: { type: ['string', 'null'], description: 'the step it follows (its id or label), or null to start a chain' },
      ...STEP_FIELDS,
    }, ['flow']),
    outputAnswer: STEP_ANSWER,
    run: edits.updateStep,
  },
  {
    name: 'remove_step', title: 'Remove a step', annotations: REMOVE, edits: true,
    description: 'Removes a step; the steps that followed it follow the step before it.',
    inputSchema: object({ flow: name('the flow'), step: STEP, label: LABEL }, ['flow']),
    run: edits.removeStepByName,
  },
];

for (const tool of TOOLS) {
  if (!tool.edits) continue;
  tool.outputSchema = tool.outputAnswer
    ? { ...EDITED, properties: { ...EDITED.properties, ...tool.outputAnswer } }
    : EDITED;
}

/** The tools as a server lists them: name, title, description, schemas, annotations. */
export function toolList() {
  return TOOLS.map(({ name: n, title, description, inputSchema, outputSchema, annotations }) => ({
    name: n, title, description, inputSchema, outputSchema, annotations,
  }));
}

// ---- arguments ----

/**
 * The first way `value` breaks `schema` (the subset of JSON Schema above), or null.
 * @param {Schema} schema
 * @param {unknown} value
 * @param {string} [where]
 * @returns {string | null}
 */
export function schemaProblem(schema, value, where = 'arguments') {
  const types = /** @type {string[]} */ ([]).concat(schema.type ?? []);
  if (types.length && !types.some((t) => isType(t, value))) return `${where} must be ${types.join(' or ')}`;
  if (schema.enum && !schema.enum.includes(value)) return `${where} must be one of ${schema.enum.join(', ')}`;
  if (typeof value === 'string' && schema.minLength && value.length < schema.minLength) return `${where} is empty`;
  if (Array.isArray(value) && schema.items) {
    for (let i = 0; i < value.length; i += 1) {
      const problem = schemaProblem(schema.items, value[i], `${where}[${i}]`);
      if (problem) return problem;
    }
  }
  if (isType('object', value) && schema.properties) {
    const fields = /** @type {Record<string, unknown>} */ (value);
    for (const key of schema.required ?? []) if (!(key in fields)) return `${where}.${key} is missing`;
    for (const [key, v] of Object.entries(fields)) {
      const sub = schema.properties[key];
      if (!sub) {
        if (schema.additionalProperties === false) return `${where}.${key} is not known`;
        continue;
      }
      const problem = schemaProblem(sub, v, `${where}.${key}`);
      if (problem) return problem;
    }
  }
  return null;
}

/**
 * @param {string} type
 * @param {unknown} v
 */
function isType(type, v) {
  switch (type) {
    case 'object': return v !== null && typeof v === 'object' && !Array.isArray(v);
    case 'array': return Array.isArray(v);
    case 'string': return typeof v === 'string';
    case 'number': return typeof v === 'number' && Number.isFinite(v);
    case 'integer': return Number.isInteger(v);
    case 'boolean': return typeof v === 'boolean';
    case 'null': return v === null;
    default: return false;
  }
}

// ---- the session ----

/**
 * What `diff` answers.
 * @typedef {{against: string, count: number, lines: string[], changes: object[]}} DiffResult
 * What a call of a tool answers (see DesignSession).
 * @typedef {{isError: boolean, text: string, structured: object | null, changed: boolean}} CallAnswer
 */

/**
 * One design for one agent: open(text) makes it current; call(name, args)
 * runs a tool and answers {isError, text, structured, changed}, where
 * `changed` says that an edit changed the text, which `text` then holds.
 */
export class DesignSession {
  constructor() {
    this.text = '';
    // WHY: `diff` compares with the file as the server first read it; the
    // reads after that (the file changed on disk, a write that failed) are
    // part of the session.
    /** @type {string | null} */
    this.firstText = null;
    /** @type {Doc | null} */
    this.firstDocument = null;
    /** @type {string[]} */
    this.messages = [];
    this.steps = new StepHandles();
    installHooks({ toast: (message) => this.messages.push(String(message)) });
  }

  /** @param {string} text */
  open(text) {
    this.text = String(text);
    if (this.firstText === null) this.firstText = this.text;
    const said = this.steps.remember();
    // WHY: an agent may start a design from an empty file.
    applyDocument(this.text, 'Read the file', null, { anyText: true });
    this.steps.rebind(said);
  }

  /**
   * The changes from the first text opened to the current one: {against, count, lines, changes}.
   * @param {string} against
   * @returns {DiffResult}
   */
  diffResult(against) {
    this.firstDocument ??= parseMarkdown(this.firstText ?? '');
    const changes = diffDocuments(this.firstDocument, parseMarkdown(this.text));
    return { against, count: changes.length, lines: changeLines(changes), changes: changesToJson(changes) };
  }

  checkResult() {
    const { diagnostics } = checkText(this.text);
    return { ...countDiagnostics(diagnostics), diagnostics };
  }

  /**
   * @param {string} toolName
   * @param {unknown} args the arguments as the agent's JSON gave them; none counts as {}
   * @returns {CallAnswer}
   */
  call(toolName, args) {
    const tool = TOOLS.find((t) => t.name === toolName);
    if (!tool) return failure(`unknown tool ${toolName}`);
    // WHY: no arguments are none given; a tool's run reads them as {}.
    const given = args ?? {};
    const problem = schemaProblem(tool.inputSchema, given) ?? (tool.edits ? unwritableText(given) : null);
    if (problem) return failure(problem);
    // ASSUMES: every tool's input schema is an object's, so what passed it is one.
    const checked = /** @type {ToolArgs} */ (given);
    this.messages = [];
    /** @type {object} */
    let result;
    try {
      result = refusalsThrown(() => (tool.edits ? transact(tool.title, () => this.edit(tool, checked)) : tool.run(checked, this)));
    } catch (err) {
      // WHY: a brief past its limit is the tool's refusal, as an edit's and the model's are.
      if (!(err instanceof edits.DesignEditError) && !(err instanceof RefusalError) && !(err instanceof LimitError)) throw err;
      return failure(err.message);
    }
    if (!tool.edits) {
      return { isError: false, text: tool.text ? tool.text(result) : JSON.stringify(result), structured: result, changed: false };
    }
    const written = serializeMarkdown();
    const changed = written !== this.text;
    this.text = written;
    const structured = { ...result, changed, notes: this.messages, ...this.checkResult() };
    return { isError: false, text: JSON.stringify(structured), structured, changed };
  }

  // Runs an edit inside its transaction; a refusal of the model's is thrown
  // (the session runs tools under refusalsThrown), so that the transaction
  // puts back what the edit did before it.
  // ASSUMES: the transaction restores every record an operation changed,
  // as it does for the page's undo.
  // The file is then written and read back: a design it does not read back
  // as is refused as well.
  /**
   * @param {Tool} tool
   * @param {ToolArgs} args
   */
  edit(tool, args) {
    const result = tool.run(args, this);
    const lost = unreadFact(serializeMarkdown());
    if (lost) throw new edits.DesignEditError(`Refused: the file would not read back as the design (${lost})`);
    return result;
  }
}

// A fact of the current design that its text `written` does not read back
// as, or one it reads back as that the design lacks; null when none.
// WHY: each tool checks what it is given, and this is the net under all of
// them: a reference that a name, a type or a text would lose on the next
// read never reaches the file.
/** @param {string} written */
function unreadFact(written) {
  const held = designFacts();
  const read = designFacts(parseMarkdown(written));
  const missing = firstMissingFact(held, read);
  if (missing) return `lost: ${missing}`;
  const extra = firstMissingFact(read, held);
  return extra ? `read instead: ${extra}` : null;
}

/**
 * The first string of the arguments that no file can hold, as a problem,
 * or null: NUL (the editor refuses a file holding it as no text) and a
 * lone UTF-16 surrogate (no Unicode text, so no UTF-8 file).
 * @param {unknown} value
 * @param {string} [where]
 * @returns {string | null}
 */
export function unwritableText(value, where = 'arguments') {
  if (typeof value === 'string') {
    if (value.includes('\0')) return `${where} holds NUL, which a design file cannot hold`;
    if (/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/.test(value)) {
      return `${where} holds a lone surrogate, which is no Unicode text`;
    }
    return null;
  }
  if (value === null || typeof value !== 'object') return null;
  for (const [key, v] of Object.entries(value)) {
    const problem = unwritableText(v, Array.isArray(value) ? `${where}[${key}]` : `${where}.${key}`);
    if (problem) return problem;
  }
  return null;
}

/**
 * @param {string} message
 * @returns {CallAnswer}
 */
function failure(message) {
  return { isError: true, text: message, structured: null, changed: false };
}
