// Clients: search, card with the client's leads, and editing.
import { unprocessable } from "../http/errors.ts";
import { noContent, ok, page } from "../http/reply.ts";
import { route } from "../http/router.ts";
import { nullable, obj, paging, q, str } from "../http/validate.ts";
import { checkEmail } from "./leads.ts";
import { blankToNull } from "./people.ts";

const listQuery = { q: q.text(), ...paging };
const saveBody = obj({ name: str(), phone: nullable(str()), email: nullable(str()), notes: nullable(str()) });

export const clientRoutes = [
  route({
    method: "GET",
    path: "/api/v1/clients",
    permission: "leads.view",
    query: listQuery,
    handle({ app, query }) {
      const text = (query.q ?? "").trim().toLowerCase();
      const typedDigits = text.replace(/\D/g, "");
      const leads = app.store.data.leads;
      const rows = app.store.data.clients
        .filter(
          (c) =>
            text === "" ||
            c.name.toLowerCase().includes(text) ||
            (typedDigits.length >= 3 && (c.phone ?? "").replace(/\D/g, "").includes(typedDigits)),
        )
        .sort((a, b) => b.createdAt.localeCompare(a.createdAt) || b.id - a.id)
        .map((c) => ({
          id: c.id,
          name: c.name,
          phone: c.phone,
          email: c.email,
          leadCount: leads.filter((l) => l.clientId === c.id).length,
          createdAt: c.createdAt,
        }));
      return ok(page(rows, query.page, query.pageSize));
    },
  }),
  route({
    method: "GET",
    path: "/api/v1/clients/:id",
    permission: "leads.view",
    handle({ app, params }) {
      const client = app.store.client(params.id);
      const leads = app.store.data.leads
        .filter((l) => l.clientId === client.id)
        .sort((a, b) => b.createdAt.localeCompare(a.createdAt))
        .map((l) => ({ id: l.id, status: l.status, source: l.source, createdAt: l.createdAt }));
      return ok({ ...client, leads });
    },
  }),
  route({
    method: "PUT",
    path: "/api/v1/clients/:id",
    permission: "leads.edit",
    body: saveBody,
    handle({ app, params, body }) {
      const client = app.store.client(params.id);
      if (body.name.trim() === "") throw unprocessable("Поле «name»: имя клиента не может быть пустым");
      checkEmail(body.email);
      client.name = body.name;
      client.phone = blankToNull(body.phone);
      client.email = blankToNull(body.email);
      client.notes = blankToNull(body.notes);
      return noContent();
    },
  }),
];
