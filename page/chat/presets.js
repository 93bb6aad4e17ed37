// The preset message behind the chat panel's "Improve layout" button.

/** Sent in full; the log shows only the button's label. */
export const IMPROVE_LAYOUT_PROMPT =
  "Improve the layout of this Tarvio diagram by rewriting ONLY the position: coordinates of buckets, blocks and capabilities. Favor a WIDE layout over a tall one — screens are wider than they are tall, so spread nodes across horizontal space and avoid long vertical stacks. Make it easy to read: keep each bucket's members clustered together, lay dependencies out left-to-right so parents and referenced nodes sit to the LEFT of (or above) what depends on them and inherit/implements/uses edges flow one way and rarely cross, and keep capabilities and blocks in separate lanes. Leave spacing generous (~280px horizontal, ~180px vertical between node origins). Do NOT rename, add, remove, or otherwise change any node, prop, method, relationship or flow — only move things.";

/** The user line the log shows for the preset. */
export const IMPROVE_LAYOUT_LABEL = '✨ Improve layout';
