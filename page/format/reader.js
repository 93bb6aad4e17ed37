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
    let j = skipWs(text, x.end);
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
      if (line.startsWith(`${key}:`)) project[key] = line.slice(key.length + 1).replace(/^\s+/, '');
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
  const byName = { block: new Map(), capability: new Map(), package: new Map() };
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
    const base = {
      name: sec.name, x, y,
      description: sec.fields.get('description') ?? '',
      notes: sec.fields.get('notes') ?? '',
      extras: sec.extras,
    };
    const bucketName = sec.fields.get('bucket') || sec.fields.get('package') || '';
    let rec;
    if (sec.kind === 'package') {
      rec = { id: newId('p'), ...base };
      doc.packages.push(rec);
    } else if (sec.kind === 'capability') {
      rec = { id: newId('c'), ...base, packageId: null, methods: sec.methods.slice() };
      doc.capabilities.push(rec);
      pending.push({ kind: 'capability', rec, bucketName });
    } else {
      const read = sec.props.map(readProp);
      rec = {
        id: newId('b'), ...base, parentId: null, packageId: null, props: read.map((r) => r.prop),
      };
      doc.blocks.push(rec);
      pending.push({
        kind: 'block', rec, bucketName, refs: read.map((r) => r.ref),
        extendsName: sec.fields.get('extends') ?? null,
        implementsText: sec.fields.get('implements') ?? '',
      });
    }
    byName[sec.kind].set(sec.name, rec);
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
      p.rec.props.forEach((prop, i) => resolveProp(prop, p.refs[i], byName));
    }
  }

  flows.forEach((sec, i) => doc.flows.push(buildFlow(sec, i, byName)));
  return doc;
}

// A prop item as {prop, ref}: the record and the name it references, if any.
function readProp(item) {
  const { name, type } = propItem(item);
  const prop = { name, type, refId: null, refKind: null, elem: null };
  const ref = refTypeText(type);
  if (!ref) return { prop, ref: null };
  prop.type = ref.type;
  if (ref.type !== 'struct' && NATIVE_TYPES.has(ref.ident)) {
    prop.elem = ref.ident;
    return { prop, ref: null };
  }
  return { prop, ref: ref.ident };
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
  // The nearest raw step up the token chain whose block exists.
  const liveParent = (token) => {
    const seen = new Set();
    let cur = token;
    for (;;) {
      const raw = cur == null ? undefined : byToken.get(cur);
      if (!raw) return null;
      if (raw.blockRec) return cur;
      if (seen.has(cur)) return null;
      seen.add(cur);
      cur = raw.parent;
    }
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
  const byId = new Map(flow.steps.map((s) => [s.id, s]));
  for (const { raw, step } of kept) {
    const token = liveParent(raw.parent);
    if (token == null || token === raw.token) continue;
    const parent = stepOf.get(byToken.get(token));
    if (!parent || closesLoop(byId, step.id, parent.id)) continue;
    step.fromId = parent.id;
  }
  return flow;
}

// Whether linking a step under `fromId` would close a loop of links.
function closesLoop(byId, stepId, fromId) {
  if (fromId === stepId) return true;
  const seen = new Set();
  let cur = fromId;
  while (cur) {
    if (cur === stepId || seen.has(cur)) return true;
    seen.add(cur);
    cur = byId.get(cur)?.fromId ?? null;
  }
  return false;
}

// A call text resolved against the capabilities by name, or kept raw.
function readCall(text, byName) {
  const dot = trailingMethod(text);
  if (dot >= 0) {
    const cap = byName.capability.get(text.slice(0, dot).trim());
    const method = text.slice(dot + 1);
    if (cap && (cap.methods ?? []).some((sig) => methodNameOf(sig) === method)) {
      return { capabilityId: cap.id, method };
    }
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
