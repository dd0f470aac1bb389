import { afterEach, describe, expect, it, vi } from 'vitest';
import { emitHostEvent } from '../testing/fakeHost';
import { dropZone, refusalOf, type RefusedDrop } from './fileDrop';

afterEach(() => {
  vi.restoreAllMocks();
  document.body.replaceChildren();
});

describe('the sentence for a refused drop', () => {
  it.each<[string, RefusedDrop[], string]>([
    ['a folder', [{ name: 'Дом', reason: 'folder' }], 'Папки не загружаются: «Дом». Перетащите сами фотографии.'],
    [
      'files that are not images',
      [
        { name: 'a.txt', reason: 'not-image' },
        { name: 'b.pdf', reason: 'not-local' },
      ],
      'Не изображения: «a.txt», «b.pdf». Можно перетащить фотографии JPG, PNG, WebP, GIF или HEIC.',
    ],
    [
      'both',
      [
        { name: 'a.txt', reason: 'not-image' },
        { name: 'Дом', reason: 'folder' },
      ],
      'Папки не загружаются: «Дом». Перетащите сами фотографии. Не изображения: «a.txt». Можно перетащить фотографии JPG, PNG, WebP, GIF или HEIC.',
    ],
  ])('%s', (_name, refused, sentence) => {
    expect(refusalOf(refused)).toBe(sentence);
  });
});

describe('a drop zone', () => {
  // The test document lays nothing out: the element under a point is set by the test.
  function pointing() {
    const under = vi.fn<(x: number, y: number) => Element | null>();
    document.elementFromPoint = under;
    return under;
  }

  function zones() {
    const [photos, other] = [document.createElement('div'), document.createElement('div')];
    const inner = document.createElement('span');
    photos.append(inner);
    document.body.append(photos, other);
    const got: { files: string[][]; refusals: string[] } = { files: [], refusals: [] };
    const action = dropZone(photos, {
      onfiles: (paths) => got.files.push(paths),
      onrefuse: (sentence) => got.refusals.push(sentence),
    });
    return { inner, other, got, action };
  }

  it('takes the drops under it, files in order, and the refusal after them', () => {
    const { inner, other, got } = zones();
    const under = pointing();

    under.mockReturnValue(inner);
    emitHostEvent('files-dropped', { paths: ['/p/1.jpg', '/p/2.png'], refused: [{ name: 'x.txt', reason: 'not-image' }], x: 5, y: 6 });
    under.mockReturnValue(other);
    emitHostEvent('files-dropped', { paths: ['/p/3.jpg'], refused: [], x: 500, y: 6 });

    expect(under).toHaveBeenCalledWith(5, 6);
    expect(got.files).toEqual([['/p/1.jpg', '/p/2.png']]);
    expect(got.refusals).toEqual([refusalOf([{ name: 'x.txt', reason: 'not-image' }])]);
  });

  it('takes nothing once gone, nor an event that is not a drop', () => {
    const { inner, got, action } = zones();
    pointing().mockReturnValue(inner);
    emitHostEvent('files-dropped', { paths: 'not a list', refused: [], x: 1, y: 1 });
    (action as { destroy: () => void }).destroy();
    emitHostEvent('files-dropped', { paths: ['/p/1.jpg'], refused: [], x: 1, y: 1 });
    expect(got.files).toEqual([]);
  });
});
