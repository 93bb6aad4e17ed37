// Assembles and encodes a PNG off the page's thread: the page paints the
// picture strip by strip and hands each strip over as a bitmap; this worker
// draws them into one OffscreenCanvas and encodes it when told to.
// A classic worker script without imports, at the page's top, so the same
// address serves it whether the page's modules are bundled or not.

let canvas = null;
let context = null;

globalThis.onmessage = async ({ data }) => {
  try {
    if (data.start) {
      canvas = new OffscreenCanvas(data.width, data.height);
      context = canvas.getContext('2d');
      if (!context) throw new Error('no 2D drawing in this browser\'s workers');
      globalThis.postMessage({ started: true });
    } else if (data.strip) {
      context.drawImage(data.bitmap, 0, data.y);
      data.bitmap.close();
    } else if (data.encode) {
      const blob = await canvas.convertToBlob({ type: 'image/png' });
      canvas = null;
      context = null;
      globalThis.postMessage({ blob });
    }
  } catch (err) {
    globalThis.postMessage({ error: err?.message ?? String(err) });
  }
};
