// The document reader: turns a markdown text written by the editor, a person
// or the assistant into a new document beside the current one. It rejects
// nothing: what it cannot use it drops, and it never throws.

import { newId, NATIVE_TYPES, FLOW_COLORS, methodNameOf } from '../model/index.js';
import { KNOWN_KEYS, isIdentStart, isIdentPart, isWs, skipWs } from './text.js';
import {
  sectionHeader, itemText, keyLine, noteText, isBlank, propItem, refTypeText, stepItem,
} from './lines.js';

/** The first "number, number" pair of a position value, or null. */
export function parsePosition(s) {
  if (s == null || s === '') return null;
  const text = String(s);
  // WHY: a hand-written scan instead of a pattern with optional parts, so a
  // long value of digits and commas is read in linear time.
  let i = 0;
  while (i < text.length) {
    const x = numberAt(text, i);
    if (!x) {
      i += 1;
      continue;
    }
    const j = skipWs(text, x.end);
    if (text[j] === ',') {
      const y = numberAt(text, skipWs(text, j + 1));
      // WHY: a number of hundreds of digits overflows to Infinity, which no
      // canvas can show; such a pair counts as no usable position.
      if (y) return Number.isFinite(x.value) && Number.isFinite(y.value) ? { x: x.value, y: y.value } : null;
    }
    // WHY: a number starting inside this one ends at the same place and
    // fails the same way, so the scan resumes after it.
    i = x.end;
  }
  return null;
}

// An optional "-", digits, optionally "." and digits, taken as long as
// possible (a "." without digits after it is not part of the number).
function numberAt(s, i) {
  let j = i;
  if (s[j] === '-') j += 1;
  const digitsFrom = j;
  while (j < s.length && s[j] >= '0' && s[j] <= '9') j += 1;
  if (j === digitsFrom) return null;
  if (s[j] === '.' && s[j + 1] >= '0' && s[j + 1] <= '9') {
    j += 1;
    while (j < s.length && s[j] >= '0' && s[j] <= '9') j += 1;
  }
  return { value: Number(s.slice(i, j)), end: j };
}

/** A new document read from the text; takes fresh ids, never touches `state`. */
export function parseMarkdown(text) {
  const sections = classify(String(text ?? ''));
  return build(sections);
}

// Pass 1: sort the lines into the project fields and the sections.
function classify(text) {
  const project = { title: '', description: '', notes: '' };
  const nodes = [];
  const flows = [];
  let section = null;
  let list = null;
  for (const raw of text.split('\n')) {
    const line = raw.endsWith('\r') ? raw.slice(0, -1) : raw;
    const first = line.charCodeAt(0);
    // WHY: every rule but the note line is told by the first character, so
    // each line is tried against the one rule that can apply.
    if (first === 35) { // "#"
      const header = sectionHeader(line);
      if (header) {
        section = header.kind === 'flow'
          ? { kind: 'flow', name: header.name, keys: new Map(), steps: [], lastStep: null }
          : {
            kind: header.kind, name: header.name, fields: new Map(), props: [], methods: [],
            extras: new Map(), position: null,
          };
        (header.kind === 'flow' ? flows : nodes).push(section);
        list = null;
      } else if (!section) {
        preambleLine(project, line);
      }
      continue;
    }
    if (!section) {
      preambleLine(project, line);
      continue;
    }
    if (section.kind === 'flow') {
      const note = noteText(line);
      if (note !== null) {
        if (section.lastStep) section.lastStep.notes = note;
        continue;
      }
    }
    if (first === 45) { // "-"
      const item = itemText(line);
      if (item !== null) listItem(section, list, item);
      continue;
    }
    const kv = keyLine(line);
    if (kv) list = keyOf(section, kv);
    else if (isBlank(line)) list = null;
  }
  return { project, nodes, flows };
}

function preambleLine(project, line) {
  if (line[0] === '#' && isWs(line, 1)) {
    project.title = line.slice(1).trim();
  } else {
    for (const key of ['description', 'notes']) {
      if (line.startsWith(`${key}:`)) project[key] = line.slice(skipWs(line, key.length + 1));
    }
  }
}

function listItem(section, list, item) {
  if (list === 'steps') {
    const step = stepItem(item);
    if (step) {
      step.notes = '';
      section.steps.push(step);
      section.lastStep = step;
    }
  } else if (list === 'props') {
    section.props.push(item);
  } else if (list === 'methods') {
    section.methods.push(item.trim());
  }
}

// Stores one key line of a section; answers the list that is open after it.
function keyOf(section, { key, value }) {
  if (section.kind === 'flow') {
    if (key === 'steps') return 'steps';
    section.keys.set(key, value);
    return null;
  }
  if (key === 'props' || key === 'methods') return key;
  if (key === 'position') section.position = value;
  if (KNOWN_KEYS.has(key)) section.fields.set(key, value);
  else section.extras.set(key, value);
  return null;
}

// Pass 2: make the records, then resolve every name.
function build({ project, nodes, flows }) {
  const doc = { project, packages: [], blocks: [], capabilities: [], implementations: [], flows: [] };
  const byName = { block: new Map(), capability: new Map(), package: new Map(), methodNames: new Map() };
  const pending = [];
  let fallback = 0;
  const place = (value) => {
    const pos = parsePosition(value);
    if (pos) return pos;
    const i = fallback;
    fallback += 1;
    return { x: 80 + 240 * (i % 4), y: 80 + 220 * Math.floor(i / 4) };
  };

  for (const sec of nodes) {
    const { x, y } = place(sec.position);
    const { name, fields, extras } = sec;
    const description = fields.get('description') ?? '';
    const notes = fields.get('notes') ?? '';
    const bucketName = fields.get('bucket') || fields.get('package') || '';
    // WHY: records are written out field by field (no spreading of a shared
    // base), which keeps reading a large design fast.
    let rec;
    if (sec.kind === 'package') {
      rec = { id: newId('p'), name, x, y, description, notes, extras };
      doc.packages.push(rec);
    } else if (sec.kind === 'capability') {
      rec = {
        id: newId('c'), name, x, y, packageId: null, methods: sec.methods, description, notes, extras,
      };
      doc.capabilities.push(rec);
      pending.push({ kind: 'capability', rec, bucketName });
    } else {
      const props = [];
      const refs = [];
      for (const item of sec.props) props.push(readProp(item, refs));
      rec = {
        id: newId('b'), name, x, y, parentId: null, packageId: null, props, description, notes, extras,
      };
      doc.blocks.push(rec);
      pending.push({
        kind: 'block', rec, bucketName, refs,
        extendsName: fields.get('extends') ?? null,
        implementsText: fields.get('implements') ?? '',
      });
    }
    byName[sec.kind].set(name, rec);
  }
  if (!doc.packages.length) {
    doc.packages.push({
      id: newId('p'), name: 'Zero', x: 40, y: 40, description: '', notes: '', extras: new Map(),
    });
  }
  const home = doc.packages[0];

  // Every capability is resolved before the first block.
  for (const kind of ['capability', 'block']) {
    for (const p of pending) {
      if (p.kind !== kind) continue;
      const bucketName = p.bucketName.trim();
      const pkg = bucketName ? byName.package.get(bucketName) : undefined;
      p.rec.packageId = (pkg ?? home).id;
      if (kind === 'capability') continue;
      // An "extends:" line with an empty value names a block with an empty name.
      const parent = p.extendsName === null ? undefined : byName.block.get(p.extendsName.trim());
      if (parent) p.rec.parentId = parent.id;
      for (const part of p.implementsText.split(',')) {
        const cap = part.trim() ? byName.capability.get(part.trim()) : undefined;
        if (cap) doc.implementations.push({ blockId: p.rec.id, capabilityId: cap.id });
      }
      for (let i = 0; i < p.refs.length; i += 1) resolveProp(p.rec.props[i], p.refs[i], byName);
    }
  }

  flows.forEach((sec, i) => doc.flows.push(buildFlow(sec, i, byName)));
  return doc;
}

// A prop item as a prop record; the name it references (or null) goes to refs.
function readProp(item, refs) {
  const { name, type } = propItem(item);
  const prop = { name, type, refId: null, refKind: null, elem: null };
  const ref = refTypeText(type);
  let refName = null;
  if (ref) {
    prop.type = ref.type;
    if (ref.type !== 'struct' && NATIVE_TYPES.has(ref.ident)) prop.elem = ref.ident;
    else refName = ref.ident;
  }
  refs.push(refName);
  return prop;
}

function resolveProp(prop, name, byName) {
  if (name === null) return;
  const block = byName.block.get(name);
  if (block) {
    prop.refId = block.id;
    return;
  }
  const cap = byName.capability.get(name);
  if (cap) {
    prop.refId = cap.id;
    prop.refKind = 'capability';
  }
}

function buildFlow(sec, index, byName) {
  const flow = {
    id: newId('f'),
    name: sec.name,
    color: sec.keys.get('color') || FLOW_COLORS[index % FLOW_COLORS.length],
    description: sec.keys.get('description') ?? '',
    steps: [],
  };
  // A token names the first raw step that carries it.
  const byToken = new Map();
  for (const raw of sec.steps) {
    raw.blockRec = byName.block.get(raw.block) ?? null;
    if (!byToken.has(raw.token)) byToken.set(raw.token, raw);
  }
  // The nearest raw step up the token chain whose block exists, as its token.
  // WHY: every token met on one walk leads to the same answer, so each is
  // remembered; a long chain of dropped steps is walked once, not per child.
  const live = new Map();
  const liveParent = (token) => {
    const path = [];
    const onPath = new Set();
    let cur = token;
    let found = null;
    for (;;) {
      if (cur == null) break;
      if (live.has(cur)) {
        found = live.get(cur);
        break;
      }
      const raw = byToken.get(cur);
      if (!raw) break;
      if (raw.blockRec) {
        found = cur;
        break;
      }
      if (onPath.has(cur)) break;
      onPath.add(cur);
      path.push(cur);
      cur = raw.parent;
    }
    for (const t of path) live.set(t, found);
    return found;
  };
  const kept = [];
  for (const raw of sec.steps) {
    if (!raw.blockRec) continue;
    const step = {
      id: newId('s'), blockId: raw.blockRec.id, fromId: null,
      calls: raw.calls.map((text) => readCall(text, byName)),
      action: raw.action, notes: raw.notes,
    };
    flow.steps.push(step);
    kept.push({ raw, step });
  }
  const stepOf = new Map();
  for (const { raw, step } of kept) if (!stepOf.has(raw)) stepOf.set(raw, step);
  // A link closes a loop exactly when walking up from the new parent along
  // the links set so far reaches the step. The step has no parent yet, so it
  // is the top of its own tree, and the walk reaches it exactly when the
  // parent's tree has the step at its top.
  // WHY: the tops of the trees are kept in a union-find table, so linking a
  // chain of thousands of steps takes linear time instead of one walk per step.
  const top = new Map();
  const topOf = (id) => {
    let cur = id;
    while (top.has(cur)) cur = top.get(cur);
    for (let t = id; t !== cur;) {
      const next = top.get(t);
      top.set(t, cur);
      t = next;
    }
    return cur;
  };
  for (const { raw, step } of kept) {
    const token = liveParent(raw.parent);
    if (token == null || token === raw.token) continue;
    const parent = stepOf.get(byToken.get(token));
    if (!parent) continue;
    const parentTop = topOf(parent.id);
    if (parentTop === step.id) continue;
    step.fromId = parent.id;
    top.set(step.id, parentTop);
  }
  return flow;
}

// The method names of a capability, worked out once per capability and read.
// WHY: a file may call one capability thousands of times; its signatures are
// read once instead of once per call.
function methodNamesOf(cap, byName) {
  let names = byName.methodNames.get(cap);
  if (!names) {
    names = new Set((cap.methods ?? []).map(methodNameOf));
    byName.methodNames.set(cap, names);
  }
  return names;
}

// A call text resolved against the capabilities by name, or kept raw.
function readCall(text, byName) {
  const dot = trailingMethod(text);
  if (dot >= 0) {
    const cap = byName.capability.get(text.slice(0, dot).trim());
    const method = text.slice(dot + 1);
    if (cap && methodNamesOf(cap, byName).has(method)) return { capabilityId: cap.id, method };
  }
  const cap = byName.capability.get(text);
  if (cap) return { capabilityId: cap.id, method: null };
  return { capabilityId: null, method: null, raw: text };
}

// The index of the "." before a trailing identifier, or -1.
function trailingMethod(text) {
  let i = text.length;
  while (i > 0 && isIdentPart(text[i - 1])) i -= 1;
  if (i === text.length || !isIdentStart(text[i]) || text[i - 1] !== '.') return -1;
  return i - 1;
}
