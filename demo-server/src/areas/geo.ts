// Address suggestions from the built-in list of buildings.
import { suggestAddresses } from "../domain/addresses.ts";
import { ok } from "../http/reply.ts";
import { route } from "../http/router.ts";
import { q } from "../http/validate.ts";

const suggestQuery = { q: q.text(), count: q.int(1, 20) };

export const geoRoutes = [
  route({
    method: "GET",
    path: "/api/v1/geo/suggest",
    permission: "objects.view",
    query: suggestQuery,
    handle: ({ query }) => ok(suggestAddresses(query.q ?? "", query.count ?? 10)),
  }),
];
