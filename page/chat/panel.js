// The chat panel: availability and the edge tab, opening and closing, the
// log, attachments, sending a message and showing the streamed answer.

import {
  el, errorText, isShellMode, currentFilePath, documentSaved, commitFocusedField,
} from '../editor/index.js';
import { revision, hooks } from '../model/index.js';
import { serializeMarkdown } from '../format/index.js';
import { IMPROVE_LAYOUT_PROMPT, IMPROVE_LAYOUT_LABEL } from './presets.js';
import { probeAssistant, sendViaShell, sendViaBridge } from './transport.js';
import { turnArrived } from './turn-arrival.js';

/** The assistant session to continue; null starts a new one. */
export let chatSessionId = null;
/** True while a turn runs; a second send does nothing. */
export let chatBusy = false;
/** Files attached to the next message: {name, text}. */
export let chatAttachments = [];
/** Result of the last availability check: true, false, or null before one ended. */
export let chatAvailable = null;

const OFFLINE_TOAST = isShellMode ? 'Claude Code CLI not found' : 'Bridge offline — run: tarvio serve';

const $ = (id) => document.getElementById(id);

/** Tool name → colour class of its pill. */
const TOOL_CLASS = { Read: 'read', Grep: 'grep', Glob: 'grep', Edit: 'edit', Write: 'edit' };

function scrollLog() {
  const log = $('chat-log');
  log.scrollTop = log.scrollHeight;
}

/** Adds one log line of class `cls` ("user", "claude" or "meta"); returns it. */
export function chatMsg(cls, text) {
  const line = el('div', { className: `msg ${cls}` }, text);
  $('chat-log').append(line);
  scrollLog();
  return line;
}

function toolMsg(name) {
  const pill = el('span', { className: `tool-pill ${TOOL_CLASS[name] ?? 'think'}` }, String(name).toUpperCase());
  const line = chatMsg('meta', '');
  line.append(pill);
  return line;
}

const isBlank = (bubble) => bubble !== null && bubble.textContent.trim() === '';

/**
 * The event handler of one turn and its clean-up. Text goes into the current
 * answer bubble, made only when text arrives; a tool ends the bubble.
 */
export function chatStreamUI({ onFile = false, sentDoc = null, sentRevision = null } = {}) {
  let bubble = null;

  function onEvent(event) {
    switch (event?.type) {
      case 'text':
        if (bubble === null) bubble = chatMsg('claude', '');
        bubble.append(String(event.text ?? ''));
        scrollLog();
        break;
      case 'tool':
        if (isBlank(bubble)) bubble.remove();
        bubble = null;
        toolMsg(event.name);
        scrollLog();
        break;
      case 'error':
        chatMsg('meta', `✗ ${event.message}`);
        break;
      case 'done':
        if (event.sessionId) chatSessionId = event.sessionId;
        if ((bubble === null || isBlank(bubble)) && event.reply) {
          if (bubble === null) bubble = chatMsg('claude', '');
          bubble.textContent = event.reply;
          scrollLog();
        }
        if (event.changed !== true && onFile && sentDoc !== null && revision === sentRevision) {
          // The turn wrote the document into the current file and left it so.
          documentSaved(sentDoc);
        }
        if (event.changed === true && event.doc) {
          try {
            // One undo step brings back the document as it was before the
            // turn; edits the user made during the turn are merged in.
            turnArrived(event.doc, { onFile, sentDoc, sentRevision }, chatMsg);
          } catch (err) {
            // WHY: a document the reader rejects must not end the turn
            // silently; the editor keeps the document it had.
            chatMsg('meta', `✗ ${err?.message ?? err}`);
          }
        }
        break;
      default:
        break;
    }
  }

  function cleanup() {
    if (isBlank(bubble)) bubble.remove();
    bubble = null;
  }

  return { onEvent, cleanup };
}

/** Probes the assistant and shows or hides the edge tab; returns the result. */
export async function checkChatAvailable() {
  chatAvailable = await probeAssistant();
  document.body.classList.toggle('chat-ready', chatAvailable);
  return chatAvailable;
}

export function closeChat() {
  $('chat').classList.remove('open');
  document.body.classList.remove('chat-open');
}

/** Opens the panel (after checking availability), or closes it when open. */
export async function toggleChat() {
  if ($('chat').classList.contains('open')) {
    closeChat();
    return;
  }
  if (chatAvailable !== true && !(await checkChatAvailable())) {
    hooks.toast(OFFLINE_TOAST);
    return;
  }
  $('chat').classList.add('open');
  document.body.classList.add('chat-open');
  $('chat-text').focus();
}

/** Redraws the chips of the pending attachments. */
export function renderChatFiles() {
  const box = $('chat-files');
  box.replaceChildren(
    ...chatAttachments.map((file) =>
      el('span', { className: 'chat-chip' },
        el('span', { className: 'name', title: file.name }, file.name),
        el('button', {
          type: 'button',
          title: 'remove',
          on: {
            click: () => {
              chatAttachments = chatAttachments.filter((f) => f !== file);
              renderChatFiles();
            },
          },
        }, '×'))),
  );
  box.hidden = chatAttachments.length === 0;
}

/** Reads each file as UTF-8 text and attaches it when its reading ends. */
export function addChatFiles(files) {
  for (const file of Array.from(files ?? [])) {
    file.text().then(
      (text) => {
        chatAttachments = [...chatAttachments, { name: file.name, text }];
        renderChatFiles();
      },
      () => hooks.toast(`Cannot read ${file.name}`),
    );
  }
}

function setSendEnabled(enabled) {
  /** @type {HTMLButtonElement} */ ($('chat-send')).disabled = !enabled;
  /** @type {HTMLButtonElement} */ ($('chat-improve')).disabled = !enabled;
}


/** Sends one message: the text area's, or `preset` shown as `label`. */
export async function sendChat(preset, label) {
  if (chatBusy || chatAvailable !== true) return;
  const input = /** @type {HTMLTextAreaElement} */ ($('chat-text'));
  const message = (preset ?? input.value).trim();
  if (message === '') return;
  if (preset == null) input.value = '';

  chatBusy = true;
  setSendEnabled(false);
  try {
    chatMsg('user', label ?? message);
    const attachments = chatAttachments;
    if (attachments.length > 0) chatMsg('meta', `📎 ${attachments.map((f) => f.name).join(', ')}`);
    chatAttachments = [];
    renderChatFiles();

    commitFocusedField();
    const sentRevision = revision;
    const payload = {
      message,
      doc: serializeMarkdown(),
      attachments,
      model: /** @type {HTMLSelectElement} */ ($('chat-model')).value,
      effort: /** @type {HTMLSelectElement} */ ($('chat-effort')).value,
      sessionId: chatSessionId,
    };
    const ui = chatStreamUI({ onFile: isShellMode && currentFilePath !== null, sentDoc: payload.doc, sentRevision });
    try {
      await (isShellMode ? sendViaShell(payload, ui.onEvent) : sendViaBridge(payload, ui.onEvent));
      ui.cleanup();
    } catch (err) {
      ui.cleanup();
      chatMsg('meta', isShellMode
        ? `✗ ${errorText(err)}`
        : `✗ Bridge offline? Run: tarvio serve (${errorText(err)})`);
    }
  } finally {
    chatBusy = false;
    setSendEnabled(true);
  }
}

function newSession() {
  chatSessionId = null;
  $('chat-log').replaceChildren();
  chatMsg('meta', 'New session.');
}

/** Registers the panel's handlers and starts the first availability check. */
export function initChat() {
  const panel = $('chat');
  $('chat-tab').addEventListener('click', () => toggleChat());
  $('chat-collapse').addEventListener('click', () => closeChat());
  $('chat-new').addEventListener('click', newSession);
  $('chat-send').addEventListener('click', () => sendChat());
  $('chat-improve').addEventListener('click', () => sendChat(IMPROVE_LAYOUT_PROMPT, IMPROVE_LAYOUT_LABEL));
  $('chat-text').addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !e.shiftKey && !e.isComposing) {
      e.preventDefault();
      sendChat();
    }
  });

  const fileInput = /** @type {HTMLInputElement} */ ($('chat-file-input'));
  $('chat-attach').addEventListener('click', () => fileInput.click());
  fileInput.addEventListener('change', () => {
    addChatFiles(fileInput.files);
    fileInput.value = '';  // WHY: choosing the same file again fires change again
  });
  panel.addEventListener('dragover', (e) => {
    e.preventDefault();
    panel.classList.add('dragover');
  });
  panel.addEventListener('dragleave', (e) => {
    if (!panel.contains(/** @type {Node | null} */ (e.relatedTarget))) panel.classList.remove('dragover');
  });
  panel.addEventListener('drop', (e) => {
    e.preventDefault();
    panel.classList.remove('dragover');
    addChatFiles(e.dataTransfer?.files);
  });

  window.addEventListener('focus', () => {
    if (chatAvailable !== true) checkChatAvailable();
  });
  checkChatAvailable();
}
