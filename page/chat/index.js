// The chat panel in one import.

export {
  chatSessionId, chatBusy, chatAttachments, chatAvailable,
  chatMsg, chatStreamUI, checkChatAvailable, toggleChat, closeChat,
  renderChatFiles, addChatFiles, sendChat, initChat,
} from './panel.js';
export { BRIDGE_URL, sendViaShell, sendViaBridge } from './transport.js';
export { IMPROVE_LAYOUT_PROMPT, IMPROVE_LAYOUT_LABEL } from './presets.js';
export { EventStreamBuffer, readEventStream } from './event-stream.js';
