// The design diff for people and for programs: one line of text per change
// (terminal, pull request) and the list as plain JSON.
//
// Lines open with a sign: "+" added, "-" removed, "=" renamed, ">" moved,
// "~" changed. A node renamed, moved and changed gives one line of each.

/** @import { Change, FieldChange, StepView } from './diff.js' */

// What the user calls each kind.
/** @type {Record<string, string>} */
const KIND_WORD = { project: 'project', package: 'bucket', capability: 'capability', block: 'block', flow: 'flow' };
// Longest text of a description, note or action a line quotes.
const QUOTE_MAX = 60;

/**
 * The lines of a change list, in its order.
 * @param {Change[]} changes
 * @returns {string[]}
 */
export function changeLines(changes) {
  const lines = [];
  for (const c of changes) {
    const word = KIND_WORD[c.kind] ?? c.kind;
    if (c.change === 'added' || c.change === 'removed') {
      lines.push(`${c.change === 'added' ? '+' : '-'} ${word} ${c.name}${wholeNote(c)}`);
      continue;
    }
    if (c.kind === 'project') {
      lines.push(`~ project: ${c.fields.map(fieldText).join('; ')}`);
      continue;
    }
    if (c.renamed) lines.push(`= ${word} ${c.oldName} renamed ${c.name}`);
    if (c.moved) lines.push(`> ${word} ${c.name} moved ${point(c.moved.from)} → ${point(c.moved.to)}`);
    if (c.fields.length) lines.push(`~ ${word} ${c.name}: ${c.fields.map(fieldText).join('; ')}`);
  }
  return lines;
}

/**
 * The change list as plain data for JSON: kinds as the user names them
 * ("bucket"), no records, positions and steps as values.
 * @param {Change[]} changes
 * @returns {object[]}
 */
export function changesToJson(changes) {
  return changes.map((c) => {
    /** @type {Record<string, *>} */
    const out = {
      change: c.change,
      kind: KIND_WORD[c.kind] ?? c.kind,
      name: c.name,
    };
    if (c.oldName != null && c.oldName !== c.name) out.oldName = c.oldName;
    if (c.renamed) out.renamed = true;
    if (c.bucket != null) out.bucket = c.bucket;
    if (c.moved) out.moved = c.moved;
    if (c.fields.length) {
      out.fields = c.fields.map((f) => {
        /** @type {Record<string, *>} */
        const field = { field: f.field, change: f.change };
        if (f.name != null) field.name = f.name;
        field.before = jsonValue(f.before);
        field.after = jsonValue(f.after);
        if (f.parts) field.parts = f.parts;
        return field;
      });
    }
    if (c.references.length) out.references = c.references;
    return out;
  });
}

/** @param {*} v a field's value: text, a list of names or a StepView */
function jsonValue(v) {
  if (v && typeof v === 'object' && !Array.isArray(v)) {
    const { id: _id, ...rest } = v;
    return rest;
  }
  return v;
}

/** @param {{x: number, y: number}} p */
function point(p) {
  return `${coord(p.x)}, ${coord(p.y)}`;
}

// A coordinate as the file writes it.
/** @param {unknown} x */
function coord(x) {
  const r = Math.round(Number(x)) || 0;
  return Number.isFinite(r) ? String(r) : '0';
}

// What a line of an added or removed node or flow says beside its name.
/** @param {Change} c */
function wholeNote(c) {
  const rec = c.after ?? c.before;
  if (!rec) return '';
  if (c.kind === 'flow') {
    const n = 'steps' in rec ? rec.steps?.length ?? 0 : 0;
    return ` (${n} step${n === 1 ? '' : 's'})`;
  }
  return c.bucket != null ? ` (bucket ${c.bucket})` : '';
}

/**
 * One changed field as text, e.g. "prop total: number added".
 * @param {FieldChange} f
 */
export function fieldText(f) {
  const { field, change } = f;
  switch (field) {
    case 'prop':
      if (change === 'changed') return `prop ${f.name}: ${f.before} → ${f.after}`;
      return `prop ${f.name}: ${f.after ?? f.before} ${change}`;
    case 'method':
      if (change === 'changed') return `method ${f.before} → ${f.after}`;
      return `method ${f.after ?? f.before} ${change}`;
    case 'props':
    case 'methods':
      return `${field} order ${f.before.join(', ')} → ${f.after.join(', ')}`;
    case 'implements':
      return `implements ${f.name} ${change}`;
    case 'bucket':
    case 'extends':
    case 'color':
    case 'title':
      if (change === 'changed') return `${field} ${f.before} → ${f.after}`;
      return `${field} ${f.after ?? f.before} ${change}`;
    case 'description':
    case 'notes':
      if (change === 'changed') return `${field} ${quote(f.before)} → ${quote(f.after)}`;
      return `${field} ${quote(f.after ?? f.before)} ${change}`;
    case 'extra':
      if (change === 'changed') return `${f.name}: ${f.before} → ${f.after}`;
      return `${f.name}: ${f.after ?? f.before} ${change}`;
    case 'step':
      return stepText(f);
    default:
      return `${field} ${change}`;
  }
}

/** @param {string | null | undefined} text */
function quote(text) {
  const t = String(text ?? '');
  return JSON.stringify(t.length > QUOTE_MAX ? `${t.slice(0, QUOTE_MAX - 1)}…` : t);
}

/** @param {StepView} s */
function stepLine(s) {
  let out = s.follows ? `${s.label} < ${s.follows} @ ${s.block}` : `${s.label} @ ${s.block}`;
  if (s.calls.length) out += ` [${s.calls.join(', ')}]`;
  if (s.action) out += `: ${quote(s.action)}`;
  return out;
}

/** @param {FieldChange} f */
function stepText(f) {
  if (f.change !== 'changed') return `step ${stepLine(f.after ?? f.before)} ${f.change}`;
  const b = f.before;
  const a = f.after;
  const parts = (f.parts ?? []).map((/** @type {string} */ part) => {
    switch (part) {
      case 'label': return `label ${b.label} → ${a.label}`;
      case 'follows': return `follows ${b.follows ?? 'nothing'} → ${a.follows ?? 'nothing'}`;
      case 'block': return `block ${b.block} → ${a.block}`;
      case 'calls': return `calls [${b.calls.join(', ')}] → [${a.calls.join(', ')}]`;
      case 'action': return `action ${quote(b.action)} → ${quote(a.action)}`;
      case 'notes': return `note ${quote(b.notes)} → ${quote(a.notes)}`;
      default: return part;
    }
  });
  return `step ${a.label}: ${parts.join(', ')}`;
}
