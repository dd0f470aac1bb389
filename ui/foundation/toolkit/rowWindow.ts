/**
 * Which rows of a long list to put in the page: those in view and a margin
 * either side. Everything else is stood in for by the space it would take, so
 * the scroll bar and the scroll position stay those of the whole list.
 */

/** Rows [start, end) of the list. */
export interface RowSpan {
  start: number;
  end: number;
}

export interface Viewport {
  /** How far the list's first row lies above the viewport's top edge (negative while it is below it). */
  offset: number;
  height: number;
}

export function rowSpan(view: Viewport, rowHeight: number, count: number, margin: number): RowSpan {
  if (count <= 0) return { start: 0, end: 0 };
  const height = rowHeight > 0 ? rowHeight : 1;
  const firstInView = Math.floor(Math.max(0, view.offset) / height);
  const pastView = Math.ceil(Math.max(0, view.offset + view.height) / height);
  const start = Math.min(count, Math.max(0, firstInView - margin));
  const end = Math.min(count, Math.max(start, pastView + margin));
  return { start, end };
}

/** The element whose scrolling moves `element`: the nearest ancestor that scrolls, else the document's. */
export function scrollParent(element: Element): Element {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return node;
  }
  return document.scrollingElement ?? document.documentElement;
}
