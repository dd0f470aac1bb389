// Offices of the agency.
import type { App } from "../app.ts";
import type { Office } from "../domain/types.ts";
import { conflict, unprocessable } from "../http/errors.ts";
import { created, noContent, ok } from "../http/reply.ts";
import { route } from "../http/router.ts";
import { bool, int, nullable, obj, str, type Infer } from "../http/validate.ts";
import { setOfficeHead } from "./office-heads.ts";
import { blankToNull, canAct, requireMemberId, requirePermission } from "./people.ts";

const officeBody = obj({
  name: str(),
  isHeadOffice: bool(),
  phone: nullable(str()),
  headUserId: nullable(int(1)),
});

function summary(app: App, o: Office) {
  return {
    id: o.id,
    name: o.name,
    isHeadOffice: o.isHeadOffice,
    phone: o.phone,
    headUserId: o.headUserId,
    address: o.address,
    managerCount: app.store.data.members.filter((m) => m.officeId === o.id && canAct(m)).length,
  };
}

function apply(app: App, office: Office, body: Infer<typeof officeBody>): void {
  if (body.name.trim() === "") throw unprocessable("Поле «name»: название офиса не может быть пустым");
  requireMemberId(app, body.headUserId, "headUserId");
  const duplicate = app.store.data.offices.find((o) => o.id !== office.id && o.name.trim() === body.name.trim());
  if (duplicate) throw conflict(`Офис «${body.name.trim()}» уже есть`);
  office.name = body.name;
  office.phone = blankToNull(body.phone);
  if (body.isHeadOffice) for (const o of app.store.data.offices) o.isHeadOffice = o.id === office.id;
  else office.isHeadOffice = false;
}

export const officeRoutes = [
  route({
    method: "GET",
    path: "/api/v1/offices",
    permission: "offices.view",
    handle: ({ app }) => ok(app.store.data.offices.map((o) => summary(app, o))),
  }),
  route({
    method: "GET",
    path: "/api/v1/offices/:id",
    permission: "offices.view",
    handle: ({ app, params }) => ok(summary(app, app.store.office(params.id))),
  }),
  route({
    method: "POST",
    path: "/api/v1/offices",
    body: officeBody,
    handle({ app, body, me }) {
      requirePermission(app, me, "offices.create");
      const office: Office = { id: 0, name: "", isHeadOffice: false, phone: null, headUserId: null, address: "" };
      apply(app, office, body);
      office.id = app.store.nextId("office");
      app.store.data.offices.push(office);
      setOfficeHead(app, office.id, body.headUserId);
      return created(summary(app, office));
    },
  }),
  route({
    method: "PUT",
    path: "/api/v1/offices/:id",
    body: officeBody,
    handle({ app, params, body, me }) {
      requirePermission(app, me, "offices.edit");
      const office = app.store.office(params.id);
      apply(app, office, body);
      setOfficeHead(app, office.id, body.headUserId);
      return noContent();
    },
  }),
  route({
    method: "DELETE",
    path: "/api/v1/offices/:id",
    handle({ app, params, me }) {
      requirePermission(app, me, "offices.delete");
      const office = app.store.office(params.id);
      if (office.isHeadOffice) throw conflict("Головной офис удалить нельзя: сначала назначьте головным другой");
      app.store.data.offices = app.store.data.offices.filter((o) => o.id !== office.id);
      for (const m of app.store.data.members) {
        if (m.officeId === office.id) m.officeId = null;
      }
      return noContent();
    },
  }),
];
