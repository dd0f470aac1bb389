// The deals list: its request path and how its answer is read.

import type { MemberId } from '../foundation';

export interface DealFilters {
  /** A code of DEAL_STATUSES, or "" for all. */
  status: string;
  /** The chosen member's id, or null for all. */
  manager: MemberId | null;
}

export interface Deal {
  id: number;
  objectId: number | string;
  objectTitle: string;
  dealType: string;
  amount: number | null;
  managerName: string;
  officeName?: string | null;
  status: string;
  closedAt: string | null;
}

export interface DealTotals {
  count: number;
  sum: number;
}

export interface DealsAnswer {
  items?: Deal[] | null;
  totals?: Partial<DealTotals> | null;
}

export const NO_TOTALS: DealTotals = { count: 0, sum: 0 };

/** GET path of the unpaged list: "/api/v1/deals?" alone when nothing is chosen; status before manager. */
export function dealsPath(filters: DealFilters): string {
  const query = new URLSearchParams();
  if (filters.status !== '') query.append('status', filters.status);
  if (filters.manager !== null) query.append('manager', String(filters.manager));
  return '/api/v1/deals?' + query.toString();
}

/** The rows and totals of an answer: missing rows are none, missing totals are 0 and 0 ₽. */
export function readDeals(answer: DealsAnswer | null | undefined): { rows: Deal[]; totals: DealTotals } {
  const totals = answer?.totals;
  return {
    rows: Array.isArray(answer?.items) ? answer.items : [],
    totals: totals ? { count: totals.count ?? 0, sum: totals.sum ?? 0 } : NO_TOTALS,
  };
}
