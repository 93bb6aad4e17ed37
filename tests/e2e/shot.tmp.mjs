import { startEditor } from './editor-harness.js';
const editor = await startEditor();
const ed = await editor.open();
await ed.page.evaluate(() => { document.body.classList.add('chat-ready'); document.body.classList.add('inspector-collapsed'); });
await ed.frame();
await ed.page.screenshot({ path: '/tmp/shot-tabs.png', clip: { x: 0, y: 60, width: 1320, height: 300 } });
await editor.close();
