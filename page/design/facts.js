// The design as the file can tell it: every node, reference, step and text
// as one fact by names, so that two designs (the one held in memory and the
// one its written file reads back as) can be compared.

import { state, REF_TYPES } from '../model/index.js';
import { withDocument, indexNodes } from '../format/scope.js';
import { oneLine, formatCoord, extrasEntries } from '../format/text.js';

/** @import { AnyNode, Call, Prop } from '../model/records.js' */
/** @import { NodeIndex } from '../format/scope.js' */

const at = (/** @type {{x: number, y: number}} */ node) => `${formatCoord(node.x)}, ${formatCoord(node.y)}`;
const texts = (/** @type {{description?: string | null, notes?: string | null, extras?: AnyNode['extras']}} */ node) => [oneLine(node.description), oneLine(node.notes), extrasEntries(node.extras)];

// A prop's type with what it references, as a fact.
/**
 * @param {NodeIndex} idx
 * @param {Prop} prop
 */
function propType(idx, prop) {
  if (prop.elem) return [`${prop.type}(${prop.elem})`, null];
  if (REF_TYPES.has(prop.type) && prop.refId) {
    const target = (prop.refKind === 'capability' ? idx.caps : idx.blocks).get(prop.refId);
    if (target) return [`${prop.type}(${target.name})`, prop.refKind === 'capability' ? 'capability' : 'block'];
  }
  return [prop.type, null];
}

/**
 * The facts of a document (the current one when none is given), sorted:
 * texts as the writer writes them (one line, coordinates rounded), every
 * reference by the name and kind of what it reaches.
 * @param {import('../model/records.js').Doc | null} [doc]
 */
export function designFacts(doc = null) {
  return withDocument(doc, () => {
    // WHY: maps by id, not the model's lookups, which walk the lists.
    const idx = indexNodes();
    const bucket = (/** @type {{packageId: string}} */ node) => idx.packages.get(node.packageId)?.name ?? null;
    const block = (/** @type {string | null} */ id) => (id ? idx.blocks.get(id)?.name ?? null : null);
    const call = (/** @type {Call} */ c) => {
      if (c.raw) return c.raw;
      const cap = c.capabilityId ? idx.caps.get(c.capabilityId) : undefined;
      if (!cap) return null;
      return c.method ? `${cap.name}.${c.method}` : cap.name;
    };
    /** @type {string[]} */
    const facts = [];
    const fact = (/** @type {string} */ what, /** @type {unknown[]} */ ...parts) => facts.push(`${what} ${JSON.stringify(parts)}`);
    /** @type {Partial<import('../model/records.js').Project>} */
    const project = state.project ?? {};
    fact('project', project.title || 'Tarvio', oneLine(project.description), oneLine(project.notes));
    for (const p of state.packages) fact('bucket', p.name, at(p), ...texts(p));
    for (const c of state.capabilities) {
      fact('capability', c.name, bucket(c), at(c), ...texts(c), c.methods);
    }
    for (const b of state.blocks) {
      fact('block', b.name, bucket(b), block(b.parentId), at(b), ...texts(b));
      b.props.forEach((prop, i) => fact('prop', b.name, i, prop.name, ...propType(idx, prop)));
    }
    for (const pair of state.implementations) {
      const b = idx.blocks.get(pair.blockId);
      const cap = idx.caps.get(pair.capabilityId);
      if (b && cap) fact('implements', b.name, cap.name);
    }
    state.flows.forEach((flow, f) => {
      fact('flow', f, flow.name, flow.color, oneLine(flow.description));
      /** @type {Map<string | null, number>} */
      const place = new Map(flow.steps.map((s, i) => [s.id, i]));
      flow.steps.forEach((s, i) => {
        const calls = s.calls.map(call).filter((t) => t != null && t !== '');
        fact('step', flow.name, i, block(s.blockId), place.get(s.fromId) ?? null, calls,
          oneLine(s.action), oneLine(s.notes));
      });
    });
    return facts.sort();
  });
}

/**
 * The first fact of `a` that `b` lacks (both sorted), or null when they hold the same.
 * @param {string[]} a
 * @param {string[]} b
 */
export function firstMissingFact(a, b) {
  let j = 0;
  for (const f of a) {
    while (j < b.length && b[j] < f) j += 1;
    if (j < b.length && b[j] === f) j += 1;
    else return f;
  }
  return null;
}
