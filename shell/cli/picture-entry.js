// The entry of the script that `tarvio export` runs in its JavaScript engine:
// the page's reader, the editor's automatic layout for cards without a
// position, and the canvas's own drawing, recorded as SVG. Kept apart from
// the core script so the other commands do not load the drawing code or the
// layout engine.

import './engine-globals.js';
import { applyDocument, parseMarkdown } from '../../page/format/index.js';
import { settleProblems } from '../../page/design/index.js';
import { startComparison, comparison } from '../../page/design/comparison.js';
import {
  state, transact, moveNode, nodeKey, setViewMode, setActiveFlow, LIMITS, grouped, emptyDocument,
} from '../../page/model/index.js';
import { svgPicture, roughMeasure, parseFont } from '../../page/canvas/index.js';
import { planLayoutNow, ALGORITHMS } from '../../page/layout/index.js';
// WHY the engine's worker script: it is the engine with its message
// dispatcher, which runs a layout in place when called directly; the engine
// needs no worker here, where nothing else waits.
import elkWorker from 'elkjs/lib/elk-worker.min.js';

const EngineWorker = elkWorker.Worker ?? elkWorker.default ?? elkWorker;

/** The engine, called in place: the laid-out graph, at once. */
function layNow(graph) {
  const engine = new EngineWorker();
  let answer = null;
  engine.onmessage = ({ data }) => { answer = data; };
  engine.dispatcher.saveDispatch({ data: { id: 1, cmd: 'register', algorithms: ALGORITHMS } });
  engine.dispatcher.saveDispatch({ data: { id: 2, cmd: 'layout', graph } });
  if (!answer || answer.error !== undefined) {
    throw new Error(`the layout failed: ${answer?.error?.message ?? answer?.error ?? 'no answer'}`);
  }
  return answer.data;
}

/**
 * The measure of the native side's font library, as contextMeasure answers
 * a canvas's: the same fonts the page names, laid out as an SVG viewer lays
 * them; the rough measure where the program has none.
 */
function nativeMeasure() {
  const measure = globalThis.tarvioMeasureText;
  if (typeof measure !== 'function') return roughMeasure;
  const known = new Map();
  return (font, text, baseline) => {
    const key = `${font}\u0000${text}`;
    let m = known.get(key);
    if (!m) {
      const f = parseFont(font);
      const weight = { bold: 700, bolder: 700, lighter: 300 }[f.weight] ?? (Number(f.weight) || 400);
      const [width, ascent, descent] = String(measure(f.family, f.size, weight, f.style === 'normal' ? 0 : 1, text))
        .split(' ').map(Number);
      m = { width, ascent, descent };
      if (known.size > 100_000) known.clear();
      known.set(key, m);
    }
    // The canvas's baselines: top, middle and bottom on the em box, which
    // spans the font size and divides it as the font's ascent and descent
    // divide their sum (as Chromium places them).
    const size = parseFont(font).size;
    const emTop = (size * m.ascent) / (m.ascent + m.descent || 1);
    const shift = {
      top: emTop, hanging: 0.8 * emTop, middle: emTop - size / 2, bottom: emTop - size, ideographic: emTop - size,
    }[baseline] ?? 0;
    return { width: m.width, shift, ascent: m.ascent, descent: m.descent };
  };
}

/**
 * Reads `text` and places the cards it gave no position, as the editor does
 * after opening it; answers a note for the user when there were too many to
 * lay out (they stay on the reader's grid), else null. `anyText`: a text
 * without a node is an empty design, not a mistake.
 */
function openDesign(text, anyText = false) {
  const unplaced = [];
  applyDocument(text, 'Open', null, { unplaced, anyText });
  let note = null;
  if (unplaced.length > LIMITS.layoutCards) {
    note = `${grouped(unplaced.length)} cards without a position stay on a grid: `
      + `the layout places at most ${grouped(LIMITS.layoutCards)} (the layout limit)`;
  } else if (unplaced.length > 0) {
    const keys = new Set(unplaced.map((u) => nodeKey(u.kind, u.id)));
    const moves = planLayoutNow(layNow, (key) => keys.has(key));
    transact('Place new cards', () => { for (const m of moves) moveNode(m.kind, m.id, m.x, m.y); });
  }
  settleProblems();
  return note;
}

globalThis.tarvioCore = {
  /**
   * The design as an SVG picture, as the editor's Export SVG draws it.
   * `options` (JSON): flow, the name of a flow to draw over the dimmed
   * architecture with its legend; problems, whether cards carry their
   * problem marks; rough, measure text at 0.6 em a character; scale, the
   * SVG's size in pixels per unit. Answers JSON: {svg, width, height, note},
   * the size in units and a note for the user (or null).
   */
  svg(text, options = '{}') {
    const { flow = null, problems = false, rough = false, scale = 1 } = JSON.parse(options);
    const note = openDesign(text);
    if (flow !== null) {
      const found = state.flows.find((f) => f.name === flow);
      if (!found) {
        const names = state.flows.map((f) => f.name).join(', ');
        throw new Error(`no flow named "${flow}"${names ? ` (its flows: ${names})` : ' (it has no flow)'}`);
      }
      setViewMode('flow');
      setActiveFlow(found.id);
    }
    return JSON.stringify({ ...picture({ problems, rough, scale }), note });
  },

  /**
   * The later design text drawn with the marks of what changed since the
   * earlier one, as the editor shows a comparison. absent ("1") stands for a
   * file that is not there (an empty design). `options` (JSON) as svg takes
   * them, without flow. Answers JSON: {svg, width, height, note, count},
   * count the number of changes.
   */
  diffSvg(oldText, newText, oldAbsent, newAbsent, options = '{}') {
    const { problems = false, rough = false, scale = 1 } = JSON.parse(options);
    const before = oldAbsent === '1' ? emptyDocument() : parseMarkdown(oldText);
    // WHY any text: `tarvio diff` compares whatever the reader makes of both sides.
    const note = openDesign(newAbsent === '1' ? '' : newText, true);
    startComparison(before, { label: 'diff', source: 'file' });
    const count = comparison()?.changes.length ?? 0;
    return JSON.stringify({ ...picture({ problems, rough, scale, changes: true }), note, count });
  },
};

/** The design open now as SVG: {svg, width, height}, the size in units. */
function picture({
  problems, rough, scale, changes = false,
}) {
  const measure = rough ? roughMeasure : nativeMeasure();
  const { svg, box } = svgPicture({
    measure, title: state.project.title || 'Tarvio', problems, changes,
  });
  // The size the SVG asks for, `scale` times its units; the drawing stays.
  const sized = scale === 1 ? svg : svg.replace(`width="${box.w}" height="${box.h}"`,
    `width="${Math.round(box.w * scale * 100) / 100}" height="${Math.round(box.h * scale * 100) / 100}"`);
  return { svg: sized, width: box.w, height: box.h };
}
