// The call journal, newest first.
import { ok, page } from "../http/reply.ts";
import { route } from "../http/router.ts";
import { paging } from "../http/validate.ts";
import { recordingUrl } from "./urls.ts";

const listQuery = { ...paging };

export const callRoutes = [
  route({
    method: "GET",
    path: "/api/v1/calls",
    permission: "leads.view",
    query: listQuery,
    handle({ app, query }) {
      const rows = [...app.store.data.calls]
        .sort((a, b) => b.callDate.localeCompare(a.callDate))
        .map((c) => ({
          id: c.id,
          callDate: c.callDate,
          direction: c.direction,
          callerNumber: c.callerNumber,
          status: c.status,
          duration: c.duration,
          leadId: c.leadId,
          recordingUrl: c.hasRecording ? recordingUrl(app, c.id) : null,
        }));
      return ok(page(rows, query.page, query.pageSize));
    },
  }),
];
