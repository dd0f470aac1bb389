// The objects list: its request path and the order of the manager filter.

import { pageQuery } from '../foundation';
import type { Member, MemberId } from './objectRecord';

export interface ObjectFilters {
  type: string;
  deal: string;
  status: string;
  q: string;
  manager: string;
}

export function emptyFilters(): ObjectFilters {
  return { type: '', deal: '', status: '', q: '', manager: '' };
}

/** GET path of one page of the list; the search text is sent exactly as typed. */
export function objectsListPath(filters: ObjectFilters, page: number): string {
  const query = new URLSearchParams();
  for (const key of ['type', 'deal', 'status', 'q', 'manager'] as const) {
    if (filters[key] !== '') query.append(key, filters[key]);
  }
  const filterPart = query.toString();
  return '/api/v1/objects?' + (filterPart ? filterPart + '&' : '') + pageQuery(page);
}

/** Manager filter options: ascending by id when every id is a whole number, else in list order. */
export function membersInIdOrder(members: readonly Member[]): Member[] {
  const ids = members.map((m) => wholeNumber(m.id));
  if (ids.some((id) => id === null)) return [...members];
  return members
    .map((member, index) => ({ member, id: ids[index] as number }))
    .sort((a, b) => a.id - b.id)
    .map((entry) => entry.member);
}

/** Member id (as text, the way a select carries it) to member name. */
export function memberNames(members: readonly Member[]): Map<string, string> {
  return new Map(members.map((m) => [String(m.id), m.name]));
}

/** The manager cell of a row: the member's name, "—" without a manager or for an unknown id. */
export function managerName(names: ReadonlyMap<string, string>, id: MemberId | null | undefined): string {
  if (id === null || id === undefined || id === '') return '—';
  return names.get(String(id)) ?? '—';
}

function wholeNumber(id: MemberId): number | null {
  const n = typeof id === 'number' ? id : /^-?\d+$/.test(id) ? Number(id) : NaN;
  return Number.isInteger(n) ? n : null;
}
