// The tools an agent uses on one design: each with its name, what it does,
// the JSON schemas of its input and of its result, and what runs it. A
// design session holds the design's last text, runs a tool on the current
// document, and answers the new text after an edit, with its check.

import { installHooks, transact, LimitError } from '../model/index.js';
import { applyDocument } from './document.js';
import { serializeMarkdown } from './writer.js';
import { serializeBrief } from './brief.js';
import { checkText, countDiagnostics } from './check.js';
import { listNodes, describeNode, describeFlow, nodeNamed, flowNamed } from './design-views.js';
import * as edits from './design-edits.js';

// ---- schemas ----

const text = (description) => ({ type: 'string', description });
const name = (description) => ({ type: 'string', minLength: 1, description });
const number = (description) => ({ type: 'number', description });
const texts = (description) => ({ type: 'array', items: { type: 'string' }, description });
const object = (properties, required = []) => ({ type: 'object', properties, required, additionalProperties: false });
const openObject = (properties, required = []) => ({ type: 'object', properties, required });

const KIND = { type: 'string', enum: ['bucket', 'block', 'capability'], description: 'bucket, block or capability' };
const NODE = (what = 'its name in the file') => ({ kind: KIND, name: name(what) });
const LABEL = name('a step label as the file writes it: 1, 2a, 2b …');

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
  action: text('what happens in the step'),
  calls: texts('the capability methods it calls: "Capability.method", or "Capability" for the whole capability'),
  note: text("the step's note"),
};

// ---- the tools ----

const READ = { readOnlyHint: true, destructiveHint: false, idempotentHint: true, openWorldHint: false };
const EDIT = { readOnlyHint: false, destructiveHint: false, idempotentHint: false, openWorldHint: false };
const REMOVE = { ...EDIT, destructiveHint: true };

function found(kind, nodeName) {
  return nodeNamed(kind, nodeName) ?? failWith(`no ${kind} named ${nodeName}`);
}

function failWith(message) {
  throw new edits.DesignEditError(message);
}

export const TOOLS = [
  {
    name: 'get_brief', title: 'Read the brief', annotations: READ,
    description: 'The design as a brief written for language models: no positions, inherited props and methods spelled out, and who implements, references or uses each node.',
    inputSchema: object({}),
    outputSchema: openObject({ brief: { type: 'string' } }, ['brief']),
    run: () => ({ brief: serializeBrief() }),
    text: (result) => result.brief,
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
    run: ({ kind }) => ({ nodes: listNodes(kind ?? null) }),
  },
  {
    name: 'get_node', title: 'Read a node', annotations: READ,
    description: 'One bucket, block or capability: a block with its resolved props and methods, what it extends and implements; every node with what references it.',
    inputSchema: object(NODE(), ['kind', 'name']),
    outputSchema: openObject({ kind: KIND, name: { type: 'string' } }, ['kind', 'name']),
    run: ({ kind, name: nodeName }) => describeNode(kind, found(kind, nodeName)),
  },
  {
    name: 'get_flow', title: 'Read a flow', annotations: READ,
    description: 'One flow with its steps in file order: label, the label it follows, block, calls, action, note and the calls that do not fit the model.',
    inputSchema: object({ name: name('the flow name') }, ['name']),
    outputSchema: openObject({ name: { type: 'string' }, steps: { type: 'array' } }, ['name', 'steps']),
    run: ({ name: flowName }) => describeFlow(flowNamed(flowName) ?? failWith(`no flow named ${flowName}`)),
  },
  {
    name: 'add_node', title: 'Add a node', annotations: EDIT, edits: true,
    description: 'Adds a bucket, block or capability. A block or capability goes into the given bucket (else the first one); without x and y it is placed below its bucket\'s members.',
    inputSchema: object({ ...NODE('the new name'), bucket: name('the bucket of a block or capability'), x: number('x of the top-left corner'), y: number('y of the top-left corner') }, ['kind', 'name']),
    run: edits.addNode,
  },
  {
    name: 'rename_node', title: 'Rename a node', annotations: EDIT, edits: true,
    description: 'Renames a bucket, block or capability; every reference to it follows.',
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
    inputSchema: object({ name: name('the flow name'), color: text('a colour such as #9fc9a2'), description: text('what the flow tells') }, ['name']),
    run: edits.addFlowByName,
  },
  {
    name: 'remove_flow', title: 'Remove a flow', annotations: REMOVE, edits: true,
    description: 'Removes a flow with its steps.',
    inputSchema: object({ name: name('the flow name') }, ['name']),
    run: edits.removeFlowByName,
  },
  {
    name: 'add_step', title: 'Add a step to a flow', annotations: EDIT, edits: true,
    description: 'Adds a step on a block, after the step with the given label or as a new root. Answers the new step\'s label; labels are renumbered from the chain of steps.',
    inputSchema: object({ flow: name('the flow'), block: name('the block the step happens on'), after: LABEL, ...STEP_FIELDS }, ['flow', 'block']),
    outputLabel: true,
    run: edits.addStepByName,
  },
  {
    name: 'update_step', title: 'Change a step', annotations: EDIT, edits: true,
    description: 'Changes what is given of a step: the step it follows (after: a label, or null to start the flow), its calls, action or note.',
    inputSchema: object({
      flow: name('the flow'), label: LABEL,
      after: { type: ['string', 'null'], description: 'the label of the step it follows, or null to start the flow' },
      ...STEP_FIELDS,
    }, ['flow', 'label']),
    outputLabel: true,
    run: edits.updateStep,
  },
  {
    name: 'remove_step', title: 'Remove a step', annotations: REMOVE, edits: true,
    description: 'Removes a step; the steps that followed it follow the step before it.',
    inputSchema: object({ flow: name('the flow'), label: LABEL }, ['flow', 'label']),
    run: edits.removeStepByName,
  },
];

for (const tool of TOOLS) {
  if (!tool.edits) continue;
  tool.outputSchema = tool.outputLabel
    ? { ...EDITED, properties: { ...EDITED.properties, label: { type: 'string' } } }
    : EDITED;
}

/** The tools as a server lists them: name, title, description, schemas, annotations. */
export function toolList() {
  return TOOLS.map(({ name: n, title, description, inputSchema, outputSchema, annotations }) => ({
    name: n, title, description, inputSchema, outputSchema, annotations,
  }));
}

// ---- arguments ----

/** The first way `value` breaks `schema` (the subset of JSON Schema above), or null. */
export function schemaProblem(schema, value, where = 'arguments') {
  const types = [].concat(schema.type ?? []);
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
    for (const key of schema.required ?? []) if (!(key in value)) return `${where}.${key} is missing`;
    for (const [key, v] of Object.entries(value)) {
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
 * One design for one agent: open(text) makes it current; call(name, args)
 * runs a tool and answers {isError, text, structured, changed}, where
 * `changed` says that an edit changed the text, which `text` then holds.
 */
export class DesignSession {
  constructor() {
    this.text = '';
    this.messages = [];
    installHooks({ toast: (message) => this.messages.push(String(message)) });
  }

  open(text) {
    this.text = String(text);
    // WHY: an agent may start a design from an empty file.
    applyDocument(this.text, 'Read the file', null, { anyText: true });
  }

  checkResult() {
    const { diagnostics } = checkText(this.text);
    return { ...countDiagnostics(diagnostics), diagnostics };
  }

  call(toolName, args) {
    const tool = TOOLS.find((t) => t.name === toolName);
    if (!tool) return failure(`unknown tool ${toolName}`);
    const problem = schemaProblem(tool.inputSchema, args ?? {});
    if (problem) return failure(problem);
    this.messages = [];
    let result;
    try {
      result = tool.edits ? transact(tool.title, () => this.edit(tool, args)) : tool.run(args, this);
    } catch (err) {
      // WHY: a brief past its limit is the tool's refusal, as an edit's is.
      if (!(err instanceof edits.DesignEditError) && !(err instanceof LimitError)) throw err;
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

  // Runs an edit inside its transaction; a refusal of the model's is thrown,
  // so that the transaction puts back what the edit did before it.
  // ASSUMES: the transaction restores every record an operation changed,
  // as it does for the page's undo.
  edit(tool, args) {
    const result = tool.run(args, this);
    const refusal = this.messages.find((m) => m.startsWith('Refused: '));
    if (refusal) throw new edits.DesignEditError(refusal);
    return result;
  }
}

function failure(message) {
  return { isError: true, text: message, structured: null, changed: false };
}
