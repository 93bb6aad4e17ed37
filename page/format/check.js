// Checking a design text: the lines the reader could not use (and keeps as
// written), names that name nothing, keys that look like misspelt known
// keys, step calls that do not fit the model, names given twice,
// inheritance loops, circular bucket dependencies and unknown prop types.
// The command line, the agents' tools and the chat panel share it.

import {
  PROP_TYPES, REF_TYPES, brokenCalls, flowCallLabel, findBlock, findCap, findPackage, methodNameOf, packageDepEdges,
  implementationsByBlock,
} from '../model/index.js';
import { resembledKey } from './read-notes.js';
import { parseMarkdown } from './reader.js';
import { ReadReport } from './read-report.js';
import { withDocument } from './scope.js';

/** @import { Block, Call, Capability, Doc, Flow, Package, Step } from '../model/records.js' */
/** @import { BucketDependency } from '../model/dependencies.js' */
/** @import { Diagnostic, LineRecord } from './read-report.js' */

/**
 * A diagnostic as plain data, without the records it concerns.
 * @typedef {Pick<Diagnostic, 'line' | 'severity' | 'message' | 'dropped'>} PlainDiagnostic
 */

/**
 * Derived results of the current document a caller may already hold.
 * @typedef {object} DerivedResults
 * @property {() => Map<string, string[]>} [implementationsByBlock]
 * @property {() => BucketDependency[]} [packageDepEdges]
 */

/**
 * Reads a text and checks it. Answers {doc, diagnostics}: the document as
 * the reader makes it, and the diagnostics ({line, severity, message,
 * dropped}) by line.
 * @param {string} text
 * @returns {{doc: Doc, diagnostics: PlainDiagnostic[]}}
 */
export function checkText(text) {
  const report = new ReadReport();
  const doc = parseMarkdown(text, { report });
  withDocument(doc, () => checkDocument(doc, report));
  // WHY: the records stay in memory; what goes out (the command line, the
  // agents' tools) is plain data.
  return { doc, diagnostics: report.sorted().map(({ line, severity, message, dropped }) => ({ line, severity, message, dropped })) };
}

/**
 * Runs the checks that need the whole model on `doc`, which must be the
 * current document, into `report`. `derived` may hand in derived results
 * ({implementationsByBlock, packageDepEdges}) instead of computing them.
 * @param {Doc} doc
 * @param {ReadReport} report
 * @param {DerivedResults} [derived]
 */
export function checkDocument(doc, report, derived = {}) {
  checkKeptNames(doc, report);
  checkExtras(doc, report);
  checkCalls(doc, report, derived.implementationsByBlock ?? implementationsByBlock);
  checkNamesGivenTwice(doc, report);
  checkInheritanceLoops(doc, report);
  checkBucketCycles(doc, report, derived.packageDepEdges ?? packageDepEdges);
  checkPropTypes(doc, report);
}

/**
 * {errors, warnings}: how many diagnostics of each severity.
 * @param {readonly Pick<Diagnostic, 'severity'>[]} diagnostics
 */
export function countDiagnostics(diagnostics) {
  let errors = 0;
  for (const d of diagnostics) if (d.severity === 'error') errors += 1;
  return { errors, warnings: diagnostics.length - errors };
}

/**
 * One line for a person who just got a document: "⚠ ", the count of errors
 * and the first few of them; null when there is no error.
 * @param {readonly Pick<Diagnostic, 'line' | 'severity' | 'message'>[]} diagnostics
 * @param {number} [shown]
 */
export function errorSummary(diagnostics, shown = 3) {
  const errors = diagnostics.filter((d) => d.severity === 'error');
  if (!errors.length) return null;
  const first = errors.slice(0, shown).map((d) => `line ${d.line}: ${d.message}`);
  if (errors.length > shown) first.push('…');
  return `⚠ ${errors.length} ${errors.length === 1 ? 'error' : 'errors'} in the document: ${first.join('; ')}`;
}

// Names kept as written that name nothing: a bucket, what a block extends
// and implements, a prop's target.
/**
 * @param {Doc} doc
 * @param {ReadReport} report
 */
function checkKeptNames(doc, report) {
  for (const node of doc.capabilities) keptBucket(node, report);
  for (const b of doc.blocks) {
    keptBucket(b, report);
    if (!b.parentId && b.keptExtends != null) {
      report.error(report.keyLineOf(b, 'extends'), `no block named ${b.keptExtends} to extend`, { record: b });
    }
    for (const name of b.keptImplements ?? []) {
      report.error(report.keyLineOf(b, 'implements'), `no capability named ${name} to implement`, { record: b });
    }
    for (const p of b.props) {
      if (!p.refName || p.refId || p.elem || !REF_TYPES.has(p.type)) continue;
      report.error(report.lineOf(p) || report.lineOf(b), `no block or capability named ${p.refName}, so the prop ${p.name} is a bare ${p.type}`, { record: b });
    }
  }
}

/**
 * @param {Block | Capability} node
 * @param {ReadReport} report
 */
function keptBucket(node, report) {
  if (node.keptBucket == null) return;
  const home = findPackage(node.packageId)?.name ?? '';
  report.error(report.keyLineOf(node, 'bucket'), `no bucket named ${node.keptBucket}, so ${node.name} goes to the home bucket ${home}`, { record: node });
}

// Keys the format does not know that look like a known key misspelt.
/**
 * @param {Doc} doc
 * @param {ReadReport} report
 */
function checkExtras(doc, report) {
  for (const list of [doc.packages, doc.capabilities, doc.blocks]) {
    for (const node of list) {
      if (!(node.extras instanceof Map) || node.extras.size === 0) continue;
      for (const key of node.extras.keys()) {
        const like = resembledKey(key);
        if (like) report.warning(report.keyLineOf(node, `extra:${key}`), `unknown key \`${key}:\`; did you mean \`${like}:\`?`, { record: node });
      }
    }
  }
}

// Calls that do not fit the model: names that resolve to nothing (raw
// calls), and capabilities the step's block does not implement.
/**
 * @param {Doc} doc
 * @param {ReadReport} report
 * @param {() => Map<string, string[]>} implementations
 */
function checkCalls(doc, report, implementations) {
  /** @type {Map<string, Capability>} */
  const capsByName = new Map();
  for (const c of doc.capabilities) capsByName.set(c.name, c);
  const byBlock = implementations();
  for (const flow of doc.flows) {
    for (const step of flow.steps) {
      for (const call of brokenCalls(step, byBlock)) {
        report.error(report.lineOf(step), callProblem(call, step, capsByName), { dropped: false, record: step });
      }
    }
  }
}

/**
 * @param {Call} call
 * @param {Step} step
 * @param {Map<string, Capability>} capsByName
 */
function callProblem(call, step, capsByName) {
  if (call.raw || !call.capabilityId) {
    const text = call.raw ?? '';
    const dot = text.lastIndexOf('.');
    const capName = dot > 0 ? text.slice(0, dot).trim() : text;
    if (dot > 0 && capsByName.has(capName)) return `call ${text}: ${capName} has no method ${text.slice(dot + 1)}`;
    return `call ${text}: no capability named ${capsByName.has(text) ? text : capName}`;
  }
  const cap = findCap(call.capabilityId);
  const label = flowCallLabel(call);
  if (!cap) return `call ${label}: its capability is gone`;
  if (call.method && !cap.methods.some((sig) => methodNameOf(sig) === call.method)) {
    return `call ${label}: ${cap.name} has no method ${call.method}`;
  }
  return `call ${label}: ${findBlock(step.blockId)?.name} does not implement ${cap.name}, directly or through what it extends`;
}

// Nodes of one kind, and flows, that share a name: a lookup by that name
// finds the last of them.
/**
 * @param {Doc} doc
 * @param {ReadReport} report
 */
function checkNamesGivenTwice(doc, report) {
  /** @type {[string, readonly (Package | Capability | Block | Flow)[]][]} */
  const lists = [
    ['bucket', doc.packages], ['capability', doc.capabilities], ['block', doc.blocks], ['flow', doc.flows],
  ];
  for (const [kind, list] of lists) {
    /** @type {Map<string, LineRecord>} */
    const last = new Map();
    for (const rec of list) last.set(rec.name, rec);
    for (const rec of list) {
      // ASSUMES: every name of the list has its last record in `last`.
      const winner = /** @type {LineRecord} */ (last.get(rec.name));
      if (winner === rec) continue;
      report.warning(report.lineOf(rec), `another ${kind} named ${rec.name} follows on line ${report.lineOf(winner)}, and every reference to the name means that one`, { record: rec });
    }
  }
}

// Blocks that extend each other in a loop: one warning per loop, on the
// loop's first block in the text, with the chain.
/**
 * @param {Doc} doc
 * @param {ReadReport} report
 */
function checkInheritanceLoops(doc, report) {
  /** @type {Map<Block, number>} block -> 1 on the current walk, 2 done */
  const state = new Map();
  for (const start of doc.blocks) {
    /** @type {Block[]} */
    const path = [];
    /** @type {Block | null} */
    let b = start;
    while (b && !state.has(b)) {
      state.set(b, 1);
      path.push(b);
      b = b.parentId ? findBlock(b.parentId) : null;
    }
    if (b && state.get(b) === 1) {
      const loop = path.slice(path.indexOf(b));
      const first = loop.reduce((a, c) => (report.lineOf(c) < report.lineOf(a) ? c : a));
      const at = loop.indexOf(first);
      const chain = [...loop.slice(at), ...loop.slice(0, at), first].map((r) => r.name);
      report.warning(report.lineOf(first), `inheritance loop: ${chain.join(' extends ')}`, { record: first });
    }
    for (const done of path) state.set(done, 2);
  }
}

// Buckets that depend on each other in a circle: one warning per group of
// buckets that reach each other, on its first bucket, with a shortest loop
// through it and the first reason of each step.
/**
 * @param {Doc} doc
 * @param {ReadReport} report
 * @param {() => BucketDependency[]} depEdges
 */
function checkBucketCycles(doc, report, depEdges) {
  /** @type {Map<string, BucketDependency[]>} bucket id -> its circular dependencies */
  const next = new Map();
  for (const dep of depEdges()) {
    if (!dep.circular) continue;
    let out = next.get(dep.from);
    if (!out) next.set(dep.from, out = []);
    out.push(dep);
  }
  const covered = new Set();
  const byId = new Map(doc.packages.map((p) => [p.id, p]));
  for (const pkg of doc.packages) {
    if (covered.has(pkg.id) || !next.has(pkg.id)) continue;
    /** @type {Map<string, BucketDependency>} bucket id -> the dependency that reached it first */
    const via = new Map();
    const queue = [pkg.id];
    covered.add(pkg.id);
    /** @type {BucketDependency | null} */
    let closing = null;
    for (let i = 0; i < queue.length; i += 1) {
      for (const dep of next.get(queue[i]) ?? []) {
        if (dep.to === pkg.id) closing ??= dep;
        if (covered.has(dep.to)) continue;
        covered.add(dep.to);
        via.set(dep.to, dep);
        queue.push(dep.to);
      }
    }
    // WHY: a circular dependency out of the bucket always leads back to it;
    // the guard only tells the type checker so.
    if (!closing) continue;
    const hops = [closing];
    for (let id = closing.from; id !== pkg.id;) {
      // ASSUMES: every bucket the walk reached, but the first, has the dependency that reached it.
      const hop = /** @type {BucketDependency} */ (via.get(id));
      hops.unshift(hop);
      id = hop.from;
    }
    const name = (/** @type {string} */ id) => byId.get(id)?.name ?? '?';
    const chain = [name(pkg.id), ...hops.map((d) => name(d.to))].join(' → ');
    const reasons = hops.map((d) => `${name(d.from)} → ${name(d.to)}: ${d.reasons[0]}`).join('; ');
    report.warning(report.lineOf(pkg), `circular bucket dependency: ${chain} (${reasons})`, { record: pkg });
  }
}

/**
 * @param {Doc} doc
 * @param {ReadReport} report
 */
function checkPropTypes(doc, report) {
  for (const b of doc.blocks) {
    for (const p of b.props) {
      if (PROP_TYPES.includes(p.type)) continue;
      report.warning(report.lineOf(p), `type ${p.type} is none of ${PROP_TYPES.join(', ')}; it is kept as written`, { record: b });
    }
  }
}
