// The objects list: its request path.

import { pageQuery } from '../foundation';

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
