import { describe, expect, it } from 'vitest';
import { rowSpan } from './rowWindow';

describe('rowSpan', () => {
  // Rows of 40 px, a 400 px view (10 rows), a margin of 5 rows.
  it.each([
    ['at the top', 0, 10000, { start: 0, end: 15 }],
    ['list still below the view', -1000, 10000, { start: 0, end: 5 }],
    ['half a row scrolled', 20, 10000, { start: 0, end: 16 }],
    ['in the middle', 40000, 10000, { start: 995, end: 1015 }],
    ['at the end', 399600, 10000, { start: 9985, end: 10000 }],
    ['scrolled past the list', 500000, 10000, { start: 10000, end: 10000 }],
    ['shorter than the view', 0, 3, { start: 0, end: 3 }],
    ['empty', 0, 0, { start: 0, end: 0 }],
  ])('%s', (_, offset, count, span) => {
    expect(rowSpan({ offset, height: 400 }, 40, count, 5)).toEqual(span);
  });

  it('survives an unmeasured row height', () => {
    expect(rowSpan({ offset: 0, height: 400 }, 0, 10000, 5)).toEqual({ start: 0, end: 405 });
  });
});
