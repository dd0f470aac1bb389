import { describe, expect, it } from 'vitest';
import { pageCount, pageOf, pageQuery } from './pager';

describe('pageCount', () => {
  it.each([
    [0, 1],
    [1, 1],
    [20, 1],
    [21, 2],
    [40, 2],
    [41, 3],
    [1000, 50],
  ])('%i rows make %i pages', (total, pages) => {
    expect(pageCount(total)).toBe(pages);
  });
});

describe('pageOf', () => {
  it.each([
    [null, { items: [], total: 0 }],
    [{}, { items: [], total: 0 }],
    [{ items: null, total: null }, { items: [], total: 0 }],
    [{ items: [{ id: 1 }] }, { items: [{ id: 1 }], total: 0 }],
    [{ items: [{ id: 1 }], total: 41 }, { items: [{ id: 1 }], total: 41 }],
  ])('%j reads as %j', (answer, page) => {
    expect(pageOf(answer)).toEqual(page);
  });

  it('asks for 20 rows a page', () => {
    expect(pageQuery(3)).toBe('page=3&pageSize=20');
  });
});
