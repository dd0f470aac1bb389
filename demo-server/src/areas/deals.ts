// Deals: one unpaged list with its totals.
import { DEAL_STATUSES } from "../domain/codes.ts";
import { ok } from "../http/reply.ts";
import { route } from "../http/router.ts";
import { q } from "../http/validate.ts";

const listQuery = { status: q.code(DEAL_STATUSES), manager: q.int(1, 1e9) };

export const dealRoutes = [
  route({
    method: "GET",
    path: "/api/v1/deals",
    permission: "leads.view",
    query: listQuery,
    handle({ app, query }) {
      const { objects, offices } = app.store.data;
      const items = app.store.data.deals
        .filter((d) => (!query.status || d.status === query.status) && (query.manager === undefined || d.managerId === query.manager))
        .sort((a, b) => (b.closedAt ?? "9999").localeCompare(a.closedAt ?? "9999") || b.id - a.id)
        .map((d) => ({
          id: d.id,
          objectId: d.objectId,
          objectTitle: objects.find((o) => o.id === d.objectId)?.title ?? d.objectTitle,
          dealType: d.dealType,
          amount: d.amount,
          managerId: d.managerId,
          managerName: d.managerName,
          officeName: offices.find((o) => o.id === d.officeId)?.name ?? null,
          status: d.status,
          closedAt: d.closedAt,
        }));
      // The agency's volume: sale prices of deals not cancelled. A rent's amount is a
      // monthly payment, not a price, so it is listed but not added to sale prices.
      const sum = items
        .filter((d) => d.status !== "Cancelled" && d.dealType === "Sale")
        .reduce((total, d) => total + (d.amount ?? 0), 0);
      return ok({ items, totals: { count: items.length, sum } });
    },
  }),
];
