// Files dropped from the file manager. The host takes the drop from the
// engine, grants the images in it for upload and sends "files-dropped" with
// where it happened; the drop zone under that point gets the files.
import type { Action } from 'svelte/action';
import { onHostEvent } from './hostEvents';

export interface RefusedDrop {
  name: string;
  reason: 'folder' | 'not-image' | 'not-local';
}

interface DroppedFiles {
  paths: string[];
  refused: RefusedDrop[];
  x: number;
  y: number;
}

export interface DropZone {
  /** The images dropped, in order, ready for upload. */
  onfiles: (paths: string[]) => void;
  /** The sentence about what was dropped and is not taken. */
  onrefuse: (sentence: string) => void;
}

/** The sentence for entries of a drop that are not taken. */
export function refusalOf(refused: RefusedDrop[]): string {
  const names = (reason: (r: RefusedDrop) => boolean) =>
    refused
      .filter(reason)
      .map((r) => `«${r.name}»`)
      .join(', ');
  const folders = names((r) => r.reason === 'folder');
  const others = names((r) => r.reason !== 'folder');
  const parts: string[] = [];
  if (folders) parts.push(`Папки не загружаются: ${folders}. Перетащите сами фотографии.`);
  if (others) parts.push(`Не изображения: ${others}. Можно перетащить фотографии JPG, PNG, WebP, GIF или HEIC.`);
  return parts.join(' ');
}

function isDrop(value: unknown): value is DroppedFiles {
  const drop = value as DroppedFiles;
  return (
    typeof value === 'object' &&
    value !== null &&
    Array.isArray(drop.paths) &&
    drop.paths.every((p) => typeof p === 'string') &&
    Array.isArray(drop.refused) &&
    typeof drop.x === 'number' &&
    typeof drop.y === 'number'
  );
}

/** Makes the element a place to drop photos on (`use:dropZone={{ onfiles, onrefuse }}`). */
export const dropZone: Action<HTMLElement, DropZone> = (node, zone) => {
  let current = zone;
  // The engine accepts a drop only where the page says it may.
  const accept = (event: DragEvent) => event.preventDefault();
  node.addEventListener('dragover', accept);
  node.addEventListener('drop', accept);
  node.classList.add('drop-zone');
  const stop = onHostEvent('files-dropped', (detail) => {
    if (!isDrop(detail) || !current) return;
    const target = document.elementFromPoint(detail.x, detail.y);
    if (target === null || !node.contains(target)) return;
    // The files first: starting their upload clears the screen's last error, not this sentence.
    if (detail.paths.length > 0) current.onfiles(detail.paths);
    if (detail.refused.length > 0) current.onrefuse(refusalOf(detail.refused));
  });
  return {
    update: (next) => (current = next),
    destroy: () => {
      stop();
      node.removeEventListener('dragover', accept);
      node.removeEventListener('drop', accept);
    },
  };
};
